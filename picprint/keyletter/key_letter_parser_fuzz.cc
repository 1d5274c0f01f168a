// Command lines for the key-letter parser: the input split at NUL bytes into arguments.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "picprint/keyletter/key_letter_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments{"prog"};
  std::string word;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  // The bytes after the last NUL form an argument too, so an empty input still gives one empty
  // word, which the parser takes as positional.
  arguments.push_back(word);

  keyletter::ArgumentDescription description;
  description.min_positional = 1;
  description.max_positional = 2;
  std::int16_t count = 0;
  std::optional<std::string> once;
  std::size_t handed = 0;
  description.letters.push_back(keyletter::KeyLetter::counter('m', count));
  description.letters.push_back(keyletter::KeyLetter::with_variable('o', once));
  // The comparison turns into 1 for the text "x", a refusal, and 0 for other texts, so both
  // results of a handler can occur.
  description.letters.push_back(keyletter::KeyLetter::with_handler(
      'c', [](char, const std::string& text) { return static_cast<std::int16_t>(text == "x"); }));
  description.positional = [&](char, const std::string&) -> std::int16_t {
    ++handed;
    return 0;
  };
  std::ostringstream err;
  int exits = 0;
  keyletter::ParseOutcome outcome =
      keyletter::parse_key_letters(description, arguments, err, [&](int) { ++exits; });
  // Acceptance means no exit call, one or two positional arguments handed over, and a vector
  // holding just those and the program name.
  if (outcome == keyletter::ParseOutcome::accepted &&
      (exits != 0 || arguments.size() != handed + 1 || handed < 1 || handed > 2)) {
    __builtin_trap();
  }
  // A refusal or usage request must call the exit function once, not twice.
  if (outcome == keyletter::ParseOutcome::ended && exits != 1) __builtin_trap();
  return 0;
}
