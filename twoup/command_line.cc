#include "twoup/command_line.h"

#include <sys/stat.h>

#include <string_view>

#include "platform/directory_search.h"

namespace twoup {
namespace {

constexpr std::string_view kEndOfOptions = "--";

bool names_a_file(const std::string& word) {
  struct stat status {};
  return ::stat(word.c_str(), &status) == 0 || !platform::find_matches(word).empty();
}

platform::Error refused(const std::string& word, std::string reason) {
  return platform::Error{"parse", word, 0, std::move(reason)};
}

}  // namespace

platform::Result<CommandLine> parse_command_line(std::span<const std::string> arguments) {
  CommandLine line;
  bool options = true;
  for (const std::string& word : arguments) {
    if (!options || word == "-" || !word.starts_with('-')) {
      line.words.push_back(word);
    } else if (word == kEndOfOptions) {
      options = false;
    } else if (word == "--help" || word == "--version") {
      // The first of them is the answer; the rest of the line is still checked.
      if (line.action == CommandLine::Action::list) {
        line.action = word == "--help" ? CommandLine::Action::help : CommandLine::Action::version;
      }
    } else if (names_a_file(word)) {
      line.words.push_back(word);
    } else {
      return refused(word, "unknown option '" + word + "'");
    }
  }
  return line;
}

}  // namespace twoup
