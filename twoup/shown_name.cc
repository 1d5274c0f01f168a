/*
 * Makes names fit to print or show by walking them front to back and putting "?" for what must not
 * be sent on. For headers, the selected set and whether the name is UTF-8 decide between keeping
 * bytes, keeping UTF-8 and mapping to a symbol set; a long result then loses its front. Messages
 * share the decoding step but are not shortened.
 */
#include "twoup/shown_name.h"

#include <cstddef>
#include <span>
#include <vector>

#include "twoup/encoding_choice.h"
#include "twoup/utf8.h"

namespace twoup {
namespace {

constexpr std::string_view kShortened = "...";
constexpr char kMissing = '?';

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// The next character of `text`; a sequence cut short by the end counts as one invalid character.
Utf8Char next_char(std::string_view text) {
  Utf8Char c =
      decode_utf8(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
  // Needs text that isn't empty. Taking all that is left as the length lets the callers' loops
  // end: E2h 82h at the end become one "?".
  if (c.length == 0) return {kNotUtf8, text.size()};
  return c;
}

}  // namespace

std::string header_name(std::string_view name, const std::optional<SymbolSet>& selected) {
  std::string shown;
  shown.reserve(name.size());
  // A file sent as its bytes prints in the printer's default set: a name in UTF-8 shows there.
  if (!selected && !is_utf8(name)) {
    for (char c : name) {
      auto byte = static_cast<unsigned char>(c);
      shown += byte < 0x20 || byte == 0x7F ? kMissing : c;
    }
  } else if (selected == SymbolSet::unicode) {
    // Sent as UTF-8, shortened a character at a time.
    std::vector<std::string_view> characters;
    while (!name.empty()) {
      Utf8Char c = next_char(name);
      characters.push_back(c.code_point == kNotUtf8 || is_control(c.code_point)
                               ? std::string_view(&kMissing, 1)
                               : name.substr(0, c.length));
      name.remove_prefix(c.length);
    }
    // Counts characters and returns before the byte count further down: 30 two-byte characters are
    // 60 bytes, yet fit in 40 columns.
    if (characters.size() > kHeaderNameColumns) {
      characters.erase(characters.begin(),
                       characters.end() -
                           static_cast<std::ptrdiff_t>(kShortenedNameColumns - kShortened.size()));
      shown = kShortened;
    }
    for (std::string_view c : characters) shown += c;
    return shown;
  } else {
    while (!name.empty()) {
      Utf8Char c = next_char(name);
      const SymbolSet set = selected.value_or(SymbolSet::roman_8);
      shown += c.code_point == kNotUtf8 ? kMissing
                                        : static_cast<char>(symbol_set_byte(set, c.code_point));
      name.remove_prefix(c.length);
    }
  }
  // One byte is one column here. Of 41 bytes the first 5 give way to "...", leaving 3 + 36 = 39;
  // 40 bytes stay whole.
  if (shown.size() > kHeaderNameColumns) {
    shown.replace(0, shown.size() - (kShortenedNameColumns - kShortened.size()), kShortened);
  }
  return shown;
}

std::string message_text(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    Utf8Char c = next_char(text);
    if (c.code_point == kNotUtf8 || is_control(c.code_point)) {
      shown += kMissing;
    } else {
      shown.append(text.substr(0, c.length));
    }
    text.remove_prefix(c.length);
  }
  return shown;
}

}  // namespace twoup
