#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/result.h"

namespace twoup {

// What the command line asks for.
struct CommandLine {
  enum class Action { list, help, version };
  Action action = Action::list;
  // The names and patterns to list, in order ("-" for standard input).
  std::vector<std::string> words;
};

// Parses the words after the program's name. Long options may stand anywhere before "--", which
// ends them. A word that begins with "-" and is no option is still a name where a file has it
// or it matches one as a pattern (so the DOS form, a list of names, means what it did);
// otherwise it is an unknown option, and the command line is refused with the reason (the
// Error's detail).
platform::Result<CommandLine> parse_command_line(std::span<const std::string> arguments);

}  // namespace twoup
