#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/input_stream.h"
#include "platform/output_stream.h"
#include "twoup/encoding_choice.h"
#include "twoup/listing_options.h"
#include "twoup/shown_name.h"

namespace twoup {

// Sent once before the first file: reset, landscape, 17 pitch, 5.14/48" lines, top margin 7
// lines, text length 70 lines. The top margin comes first because a PCL 5 printer resets the
// text length when it gets a top margin.
inline constexpr std::string_view kJobSetup =
    "\x1b"
    "E\x1b&l1O\x1b(s17H\x1b&l5.14C\x1b&l7E\x1b&l70F";
// The job set-up for `options`: kJobSetup itself for the defaults; with duplex, the printer's
// duplex command after its reset; with a paper, its page size command and its top margin.
std::string job_setup(const ListingOptions& options);
// Sent once after the last file.
inline constexpr std::string_view kClosingReset =
    "\r\x1b"
    "E";
// Sent after a file printed in a symbol set it selected: the default font again, at the pitch
// of the job set-up.
inline constexpr std::string_view kRestoreFont = "\x1b(3@\x1b(s17H";

// Lays text files out two logical pages to a landscape sheet, each page under a header line
// with the name, the date and time, and the page number.
//
// The input is read as DOS text: CR bytes are left out and the text ends at the first 1Ah byte,
// whether the stream reads in text mode and does so itself or passes every byte (binary mode,
// where text_end() then tells whether anything followed that byte).
//
// A file's text is printed as FileEncoding decides for the options' encoding: in a symbol set
// that it selects before the first character that needs it and gives up after the file
// (kRestoreFont), or as its bytes. Where that is decided, the input is read on to its end and
// sought back to its start, so it must be at its start when list_file begins. An input that
// cannot seek (a pipe) is sent as bytes.
//
// With the options' control characters shown, each control character of the text other than
// tab, LF, CR, FF and 1Ah prints as its stand-in ("^[" for ESC), laid out as those two
// characters of text would be.
class PageFormatter {
 public:
  // How the text is laid out: fast, a block of input at a time and pages left out only counted;
  // or plainly, a byte at a time with every page laid out, the reference that the fast way is
  // checked against.
  enum class Kernel { fast, plain };

  PageFormatter(platform::OutputStream& printer, const platform::Clock& clock,
                const ListingOptions& options = {}, Kernel kernel = Kernel::fast);

  // Prints the whole input as sheets; the last one is ejected. `name` goes into the headers as
  // header_name() shows it.
  void list_file(platform::InputStream& input, std::string_view name);

  // One logical page of text from the cursor on: 0 when it is complete, -1 at the input's end.
  // A page not `shown` is read and laid out, and nothing of it printed.
  int fill_page(platform::InputStream& input, bool shown = true);
  void print_header(std::string_view name, int page_number);
  void print_separator();

  // Where the text of the last file listed ended at a 1Ah byte: the byte's offset in the file,
  // and how many bytes followed it, which the listing left out.
  struct TextEnd {
    std::uint64_t offset;
    std::uint64_t bytes_after;
  };
  const std::optional<TextEnd>& text_end() const { return text_end_; }

  // Called after each logical page that list_file prints.
  void on_page(std::function<void()> listener) { page_listener_ = std::move(listener); }
  // Called after each sheet of paper is laid out whole: with duplex its two sides, or its front
  // alone where a file ends there (the next one starts on new paper).
  void on_sheet(std::function<void()> listener) { sheet_listener_ = std::move(listener); }
  // Asked after each logical page: true ends the listing there, the sheet ejected.
  void stop_when(std::function<bool()> stop) { stop_ = std::move(stop); }
  // Counts over every list_file call so far; sheets_printed counts the sides ejected.
  std::uint64_t pages_printed() const { return pages_printed_; }
  std::uint64_t sheets_printed() const { return sheets_printed_; }
  // Bytes handed to the printer stream (before its LF translation).
  std::uint64_t bytes_written() const { return bytes_written_; }

 private:
  // How fill_lines finds and copies runs of plain bytes: a byte at a time (Kernel::plain), or a
  // block at a time, copied or, on a page left out, only counted.
  enum class Runs { bytewise, blocks_copied, blocks_counted };
  template <bool kNumbered, Runs kRuns>
  int fill_lines(platform::InputStream& input, bool shown);
  void emit(std::string_view bytes);
  void page_done();
  void sheet_done();
  // The input as fill_page reads it: the bytes held while the encoding was decided first, then
  // the stream.
  std::span<const unsigned char> available(platform::InputStream& input);
  void consume(platform::InputStream& input, std::size_t count);
  bool ended(const platform::InputStream& input) const;
  // Gives one character of UTF-8 text at `*next` (a byte beyond ASCII): writes what prints it
  // in the file's encoding at `out`, moves `*next` past it, refilling `*ready` from the input
  // where it goes on past the end.
  unsigned char* put_utf8_char(platform::InputStream& input, std::span<const unsigned char>& ready,
                               const unsigned char*& next, unsigned char* out, int& column);

  platform::OutputStream& printer_;
  // The date and time of every header: the clock is read once, as the job begins.
  const platform::DateTime now_;
  const ListingOptions options_;
  const Kernel kernel_;
  // The positioning strings of the two pages and the separator, where the paper puts them.
  const std::string left_page_;
  const std::string separator_;
  const std::string right_page_;
  // The blanks that a tab writes at each column of a line, to the next stop or the line's end.
  std::array<std::uint8_t, 81> tab_blanks_;
  // Set when a line was broken on the last line of a page: the next page begins with its rest.
  bool continuation_pending_ = false;
  // Set when the "^" of a control character's stand-in is written, and not yet its letter.
  bool caret_written_ = false;
  FileEncoding encoding_;
  std::uint64_t offset_ = 0;  // bytes of the current file consumed
  std::optional<TextEnd> text_end_;
  std::uint64_t file_line_ = 1;    // the number of the file's line being read
  bool on_back_side_ = false;      // duplex: the next sheet is the back of the paper
  bool front_unreported_ = false;  // duplex: a front is laid out, its paper not yet reported
  // The last name that a header showed, and how.
  std::string shown_for_;
  std::optional<SymbolSet> shown_encoding_;
  std::string shown_name_;
  // What followed the place where the encoding was decided, for an input that could not give
  // it again once read to its end (a stream over bytes in memory).
  std::vector<unsigned char> held_;
  std::size_t held_at_ = 0;
  bool held_drained_ = false;  // a read has gone past them
  std::function<void()> page_listener_;
  std::function<void()> sheet_listener_;
  std::function<bool()> stop_;
  std::uint64_t pages_printed_ = 0;
  std::uint64_t sheets_printed_ = 0;
  std::uint64_t bytes_written_ = 0;
};

}  // namespace twoup
