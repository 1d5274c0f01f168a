#pragma once

#include <string_view>

#include "platform/clock.h"
#include "platform/input_stream.h"
#include "platform/output_stream.h"

namespace twoup {

// Sent once before the first file: reset, landscape, 17 pitch, 5.14/48" lines, top margin 7
// lines, text length 70 lines. The top margin comes first because a PCL 5 printer resets the
// text length when it gets a top margin.
inline constexpr std::string_view kJobSetup = "\x1b" "E\x1b&l1O\x1b(s17H\x1b&l5.14C\x1b&l7E\x1b&l70F";
// Sent once after the last file.
inline constexpr std::string_view kClosingReset = "\r\x1b" "E";

// Lays text files out two logical pages to a landscape sheet, each page under a header line
// with the name, the date and time, and the page number.
class PageFormatter {
 public:
  PageFormatter(platform::OutputStream& printer, const platform::Clock& clock)
      : printer_(printer), clock_(clock) {}

  // Prints the whole input as sheets; the last one is ejected.
  void list_file(platform::InputStream& input, std::string_view name);

  // One logical page of text from the cursor on: 0 when it is complete, -1 at the input's end.
  int fill_page(platform::InputStream& input);
  void print_header(std::string_view name, int page_number);
  void print_separator();

 private:
  platform::OutputStream& printer_;
  const platform::Clock& clock_;
  // Set when a line was broken on the last line of a page: the next page begins with its rest.
  bool continuation_pending_ = false;
};

}  // namespace twoup
