#pragma once

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printerfacts/papers.h"

namespace twoup {

// A set of page numbers, as ranges from one number to another; none means every page.
class PageRanges {
 public:
  static constexpr int kOpen = std::numeric_limits<int>::max();

  // Adds the pages from `first` to `last` (kOpen: to the end).
  void add(int first, int last) { ranges_.push_back({first, last}); }
  bool selects(int page) const {
    return ranges_.empty() || std::any_of(ranges_.begin(), ranges_.end(), [&](const Range& r) {
             return r.first <= page && page <= r.last;
           });
  }
  // The highest page selected: no page after it needs laying out.
  int last() const {
    if (ranges_.empty()) return kOpen;
    return std::max_element(ranges_.begin(), ranges_.end(),
                            [](const Range& a, const Range& b) { return a.last < b.last; })
        ->last;
  }

 private:
  struct Range {
    int first;
    int last;
  };
  std::vector<Range> ranges_;
};

// Printing on both sides of the paper, turned about its long or its short edge.
enum class Duplex { none, long_edge, short_edge };

// The paper that a job asks the printer for.
using printerfacts::Paper;

// What a file's bytes beyond ASCII are: UTF-8 where the whole file is valid UTF-8, else bytes
// for the printer as they are (automatic); UTF-8; ISO 8859-1; PC-8 (DOS text).
// unicode: UTF-8 read, and sent as it is to a printer that takes Unicode text (18N).
enum class InputEncoding { automatic, utf8, latin1, pc8, unicode };

// The word for each encoding, as --encoding and a print server's job options take it.
struct EncodingWord {
  std::string_view word;
  InputEncoding encoding;
};
inline constexpr EncodingWord kEncodingWords[] = {
    {"auto", InputEncoding::automatic},  {"utf-8", InputEncoding::utf8},
    {"latin-1", InputEncoding::latin1},  {"pc-8", InputEncoding::pc8},
    {"unicode", InputEncoding::unicode},
};

// What the text's control characters other than tab, LF, CR, FF and 1Ah become: sent to the
// printer as they are, or shown as stand-ins such as "^[" (control_stand_in.h), so that a
// job's text cannot command the printer.
enum class ControlCharacters { sent, shown };

// How a listing is laid out and printed, beyond its text: what the program's options choose,
// and what a print server can fill from a job's options. The defaults give the listing as it
// has always been, byte for byte.
struct ListingOptions {
  static constexpr int kMaxTabSize = 80;

  // The name in every header instead of the file's own.
  std::optional<std::string> title;
  // Tab stops every this many columns, 1 to kMaxTabSize.
  int tab_size = 5;
  // The logical pages printed, numbered per file as the headers number them.
  PageRanges pages;
  // Each line of the file numbered in a column of its own; its text has 73 columns.
  bool line_numbers = false;
  Duplex duplex = Duplex::none;
  // None: no page size command, the printer's paper, laid out for letter.
  std::optional<Paper> paper;
  InputEncoding encoding = InputEncoding::automatic;
  ControlCharacters control_characters = ControlCharacters::sent;
};

}  // namespace twoup
