/*
 * Reads a command line once from left to right and acts on each argument as it comes, so counters
 * raised and handlers called before a refusal keep their effect. run() sends an argument to
 * key_argument or to positional, and a true result from either ends the parse. A refusal writes
 * its message and the usage text, then calls the exit function. Positional arguments are packed at
 * the front of the caller's own vector, which is cut to size only on acceptance.
 */
#include "picprint/keyletter/key_letter_parser.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>

#include "platform/visible_text.h"

namespace keyletter {
namespace {

constexpr int kExitRequested = 0;
constexpr int kExitRefused = 1;

class Parser {
 public:
  Parser(const ArgumentDescription& description, std::vector<std::string>& arguments,
         std::ostream& err, const ExitFunction& exit)
      : description_(description), arguments_(arguments), err_(err), exit_(exit) {}

  ParseOutcome run() {
    std::size_t first = 1;
    // The option is looked for at place 1 only, and its whole argument is skipped: "-!mq" counts
    // no m.
    if (arguments_.size() > 1 && starts_debug_option(arguments_[1])) {
      err_ << " Compiled without debugging code. Option -! ineffective.\n";
      first = 2;
    }
    // Positional arguments are moved down to `taken_ + 1`, never above the argument being read.
    for (std::size_t index = first; index < arguments_.size(); ++index) {
      std::string argument = arguments_[index];
      bool key = !keys_ended_ && argument.size() > 1 && argument[0] == description_.key;
      // key_argument gets the index by reference and advances it past a text taken from the next
      // argument; otherwise the loop would read that text again.
      bool ended = key ? key_argument(argument, index) : positional(std::move(argument));
      if (ended) return ParseOutcome::ended;
    }
    if (description_.min_positional >= 0 &&
        taken_ < static_cast<std::size_t>(description_.min_positional)) {
      return stop(" Stop. Minimum " + std::to_string(description_.min_positional) +
                  " positional arguments, " + std::to_string(taken_) + " supplied.\n");
    }
    arguments_.resize(taken_ + 1);
    return ParseOutcome::accepted;
  }

 private:
  bool starts_debug_option(const std::string& argument) const {
    return argument.size() >= 2 && argument[0] == description_.key && argument[1] == '!';
  }

  const KeyLetter* find(char letter) const {
    for (const KeyLetter& entry : description_.letters) {
      if (entry.letter == letter) return &entry;
    }
    return nullptr;
  }

  void write_usage() {
    for (const std::string& line : description_.usage) err_ << ' ' << line;
  }

  // Writes the usage text and ends the program; true when the parse must end.
  bool end(int status) {
    write_usage();
    err_.flush();
    exit_(status);
    return true;
  }
  ParseOutcome stop(const std::string& message) {
    err_ << message;
    end(kExitRefused);
    return ParseOutcome::ended;
  }
  bool refuse(const std::string& message) {
    stop(message);
    return true;
  }

  // Reads the letters of one key argument; `index` may advance past a text taken from the next.
  bool key_argument(const std::string& argument, std::size_t& index) {
    const std::string quoted = "\"" + platform::visible_text(argument) + "\".\n";
    for (std::size_t place = 1; place < argument.size(); ++place) {
      char letter = argument[place];
      // In "--" the second character is at place 1 with nothing after it, so keys end; "-m-" meets
      // the key at place 2 and is refused.
      if (letter == description_.key) {
        if (place != 1) return refuse(" Stop. Terminator of keys must be alone: " + quoted);
        if (place + 1 != argument.size()) {
          return refuse(" Stop. Terminator of keys followed by: " + quoted);
        }
        keys_ended_ = true;
        continue;
      }
      // The size includes the program name, so 2 means no other argument was given: "-m?" alone
      // ends with 0, "pic -?" with 1.
      if (letter == '?') return end(arguments_.size() == 2 ? kExitRequested : kExitRefused);
      const KeyLetter* entry = find(letter);
      if (!entry) {
        return refuse(" Stop. Key letter '" + platform::visible_text(std::string(1, letter)) +
                      "' rejected.\n");
      }
      if (entry->kind == KeyLetter::Kind::counter) {
        // Holding at 32767 keeps a repeated letter from wrapping the count to a negative value.
        if (entry->count && *entry->count < std::numeric_limits<std::int16_t>::max()) {
          ++*entry->count;
        }
        continue;
      }
      return text_letter(*entry, argument, place, index);
    }
    return false;
  }

  bool text_letter(const KeyLetter& entry, const std::string& argument, std::size_t place,
                   std::size_t& index) {
    // Only a variable without a handler is limited to one text; it must therefore be empty before
    // the parse.
    if (!entry.handler && entry.text && entry.text->has_value()) {
      return refuse(std::string(" Stop. Repeated key-letter '") + entry.letter + "' with text.\n");
    }
    if (place != 1) {
      return refuse(" Stop. Key letter with text must stand alone: \"" +
                    platform::visible_text(argument) + "\".\n");
    }
    std::string text;
    if (place + 1 < argument.size()) {
      text = argument.substr(place + 1);
    } else {
      // An empty argument is accepted as a text, but one that begins with the key is not: "-x
      // -0.5" is refused, "-x-0.5" accepted.
      bool next_usable =
          index + 1 < arguments_.size() &&
          (arguments_[index + 1].empty() || arguments_[index + 1][0] != description_.key);
      if (!next_usable) {
        return refuse(" Stop. Text not found after key letter \"" +
                      platform::visible_text(argument.substr(place)) + "\".\n");
      }
      text = arguments_[++index];
    }
    // The variable is set before the handler runs, so it holds the text even when the handler
    // refuses it.
    if (entry.text) *entry.text = text;
    if (entry.handler && entry.handler(argument[place], text) != 0) return end(kExitRefused);
    return false;
  }

  bool positional(std::string argument) {
    if (description_.max_positional >= 0 &&
        taken_ >= static_cast<std::size_t>(description_.max_positional)) {
      return refuse(" Stop. Maximum " + std::to_string(description_.max_positional) +
                    " positional arguments, excess at \"" + platform::visible_text(argument) +
                    "\".\n");
    }
    if (description_.keys_end_at_first_positional) keys_ended_ = true;
    // Raised first, because place 0 belongs to the program name. The count cannot pass the index
    // being read, so no unread argument is overwritten.
    ++taken_;
    std::string& place = arguments_[taken_];
    place = std::move(argument);
    if (description_.positional) static_cast<void>(description_.positional(0, place));
    return false;
  }

  // References only: a Parser must not outlive the call that supplies these objects.
  const ArgumentDescription& description_;
  std::vector<std::string>& arguments_;
  std::ostream& err_;
  const ExitFunction& exit_;
  std::size_t taken_ = 0;
  bool keys_ended_ = false;
};

}  // namespace

void exit_process(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::exit(status);
}

ParseOutcome parse_key_letters(const ArgumentDescription& description,
                               std::vector<std::string>& arguments, std::ostream& err,
                               const ExitFunction& exit) {
  if (arguments.empty()) arguments.emplace_back();
  return Parser(description, arguments, err, exit).run();
}

}  // namespace keyletter
