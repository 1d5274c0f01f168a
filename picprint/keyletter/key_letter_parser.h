#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace keyletter {

// A handler of a letter with text, or of the positional arguments (letter 0): gets the letter as
// typed and the text, returns 0 to accept.
using TextHandler = std::function<std::int16_t(char letter, const std::string& text)>;

// Ends the program with a status. The parser calls it on every stop and on the usage request;
// should it return (as a test's exit does), the parser returns at once with `ParseOutcome::ended`.
using ExitFunction = std::function<void(int status)>;

// One key letter that a program accepts. Upper and lower case are different letters.
struct KeyLetter {
  enum class Kind { counter, text };

  char letter = 0;
  Kind kind = Kind::counter;
  std::int16_t* count = nullptr;               // counter: raised by 1 at each occurrence
  std::optional<std::string>* text = nullptr;  // letter with text: receives the text
  TextHandler handler;                         // letter with text: called with it

  static KeyLetter counter(char letter, std::int16_t& count) {
    return {letter, Kind::counter, &count, nullptr, {}};
  }
  static KeyLetter with_handler(char letter, TextHandler handler) {
    return {letter, Kind::text, nullptr, nullptr, std::move(handler)};
  }
  static KeyLetter with_variable(char letter, std::optional<std::string>& text) {
    return {letter, Kind::text, nullptr, &text, {}};
  }
};

// What a program accepts on its command line. Every field has a default.
struct ArgumentDescription {
  char key = '-';                    // opens a key argument; doubled, ends the keys
  std::int16_t min_positional = -1;  // negative: no minimum
  std::int16_t max_positional = -1;  // negative: no maximum
  std::vector<std::string> usage{"Description of arguments is not provided.\n"};
  TextHandler positional = [](char, const std::string&) -> std::int16_t { return 0; };
  bool keys_end_at_first_positional = false;
  std::vector<KeyLetter> letters;
};

enum class ParseOutcome {
  accepted,  // the command line is acceptable; the arguments hold the positional ones
  ended,     // the exit function was called (and returned)
};

// Ends the process: flushes the standard streams and exits with the status.
[[noreturn]] void exit_process(int status);

// Parses `arguments` (place 0 is the program name), calling the handlers in command-line order.
// On acceptance the positional arguments stand at places 1..n, in order, and the vector is cut
// to n + 1 entries. Messages and the usage text go to `err`; every refusal ends the program
// through `exit`.
ParseOutcome parse_key_letters(const ArgumentDescription& description,
                               std::vector<std::string>& arguments, std::ostream& err,
                               const ExitFunction& exit = exit_process);

}  // namespace keyletter
