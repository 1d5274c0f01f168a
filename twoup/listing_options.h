#pragma once

#include <optional>
#include <string>

namespace twoup {

// How a listing is laid out and printed, beyond its text: what the program's options choose,
// and what a print server can fill from a job's options. The defaults give the listing as it
// has always been, byte for byte.
struct ListingOptions {
  static constexpr int kMaxTabSize = 80;

  // The name in every header instead of the file's own.
  std::optional<std::string> title;
  // Tab stops every this many columns, 1 to kMaxTabSize.
  int tab_size = 5;
};

}  // namespace twoup
