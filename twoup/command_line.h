#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/result.h"
#include "twoup/listing_options.h"

namespace twoup {

// What the command line asks for.
struct CommandLine {
  enum class Action { list, help, version };
  Action action = Action::list;
  // The names and patterns to list, in order ("-" for standard input).
  std::vector<std::string> words;
  ListingOptions options;
  // What becomes of a file with a NUL byte at its start: passed over, or listed as its bytes.
  enum class BinaryFiles { passed_over, listed };
  BinaryFiles binary_files = BinaryFiles::passed_over;
};

// Parses the words after the program's name. Long options may stand anywhere before "--", which
// ends them; one that takes a value has it after "=" or as the next word, one whose value may be
// left out only after "=". A word that begins with "-" and is no option is still a name where a
// file has it or it matches one as a pattern (so the DOS form, a list of names, means what it did);
// otherwise it is an unknown option. An unknown option or a wrong value refuses the command
// line, with the reason as the Error's detail.
platform::Result<CommandLine> parse_command_line(std::span<const std::string> arguments);

}  // namespace twoup
