#pragma once

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>

namespace crccheck {

// Exit codes of TALMOR.
enum ExitCode : int {
  kExitReported = 0,      // the report was written
  kExitOpenFailed = 1,    // no file could be opened under the name given
  kExitReadFailed = 2,    // a read failed part way: no report
  kExitOutputFailed = 3,  // the report could not be written
  kExitNameTooLong = 4,   // the name typed at the prompt is longer than any path
};

// The longest name read at the prompt: the longest path the system takes.
inline constexpr std::size_t kMaxTypedName = 4095;

// The name that stands for standard input, and how the report names it.
inline constexpr const char* kStandardInputName = "-";
inline constexpr const char* kStandardInputShown = "standard input";

// The whole program: `args` are the words after the program name. Asks for a name on `in` when
// there is none, then reports the file's CRC and byte count on `out`; "-" as the argument checks
// standard input (descriptor 0). Diagnostics that say why something failed go to `err`.
int run_talmor(std::span<const std::string> args, std::istream& in, std::ostream& out,
               std::ostream& err);

}  // namespace crccheck
