#include "printerfacts/pjl_language.h"

#include <cctype>

namespace printerfacts {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Takes `word` (in capitals) from the start of `text` after its blanks, in any case, and where it
// ends in a letter not followed by more of a word; false where it is not there.
bool take_word(std::string_view& text, std::string_view word) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  if (text.size() < word.size()) return false;
  for (std::size_t at = 0; at < word.size(); ++at) {
    if (upper(text[at]) != word[at]) return false;
  }
  text.remove_prefix(word.size());
  const bool ends_word = !std::isalnum(static_cast<unsigned char>(word.back()));
  return ends_word || text.empty() || !std::isalnum(static_cast<unsigned char>(text.front()));
}

}  // namespace

std::optional<std::string> entered_language(std::string_view line) {
  if (!take_word(line, "@PJL") || !take_word(line, "ENTER") || !take_word(line, "LANGUAGE") ||
      !take_word(line, "=")) {
    return std::nullopt;
  }
  std::string language;
  for (char c : line) {
    if (!is_blank(c)) language += upper(c);
  }
  if (language.empty()) return std::nullopt;
  return language;
}

}  // namespace printerfacts
