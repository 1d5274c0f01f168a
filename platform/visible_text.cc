/*
 * Rewrites text for display in one pass from front to back. Each round of visible_text() takes one
 * ASCII byte, one whole UTF-8 character or one broken byte off the front, and appends it as it is
 * or as an escape. utf8_length() decides what counts as a character, and the control characters
 * among those are then escaped byte by byte.
 */
#include "platform/visible_text.h"

namespace platform {
namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kDelete = 0x7F;

// The length of the valid UTF-8 sequence that `text` starts with, at least two bytes long;
// 0 where it starts with none. Overlong forms, surrogates and code points past U+10FFFF are
// no UTF-8.
std::size_t utf8_length(std::string_view text) {
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t code_point = 0;
  // C0 and C1 could only start overlong forms of ASCII, and F5 upwards lies past U+10FFFF;
  // continuation bytes cannot lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t at = 1; at < length; ++at) {
    if ((byte(at) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    code_point = code_point << 6 | (byte(at) & 0x3F);
  }
  // Two-byte forms need no check here, since their lead starts at C2. E0 80 AF decodes to 0x2F and
  // is refused.
  const bool overlong =
      (length == 3 && code_point < 0x800) || (length == 4 && code_point < 0x10000);
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  if (overlong || surrogate || code_point > 0x10FFFF) return 0;
  return length;
}

// C2 80 to C2 9F encode U+0080 to U+009F; C2 A0 is the first character past them.
bool is_c1_control(std::string_view character) {
  return character.size() == 2 && static_cast<unsigned char>(character[0]) == 0xC2 &&
         static_cast<unsigned char>(character[1]) < 0xA0;
}

// The escapes with a name of their own; empty for every other byte.
std::string_view named_escape(unsigned char byte) {
  switch (byte) {
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case kEscape:
      return "\\e";
    default:
      return {};
  }
}

void append_hex(std::string& shown, unsigned char byte) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  shown += "\\x";
  shown += kDigits[byte >> 4];
  shown += kDigits[byte & 0x0F];
}

}  // namespace

std::string visible_text(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.front());
    if (byte < 0x80) {
      if (std::string_view named = named_escape(byte); !named.empty()) {
        shown += named;
      } else if (byte < 0x20 || byte == kDelete) {
        append_hex(shown, byte);
      } else {
        shown += static_cast<char>(byte);
      }
      text.remove_prefix(1);
      continue;
    }
    const std::size_t utf8 = utf8_length(text);
    // A broken sequence gives up only its first byte, so whatever follows is judged afresh and a
    // valid character after it survives.
    const std::string_view character = text.substr(0, utf8 == 0 ? 1 : utf8);
    if (utf8 == 0 || is_c1_control(character)) {
      for (char c : character) append_hex(shown, static_cast<unsigned char>(c));
    } else {
      shown += character;
    }
    text.remove_prefix(character.size());
  }
  return shown;
}

}  // namespace platform
