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
    code_point = code_point << 6 | (byte(at) & 0x3F);
  }
  const bool overlong =
      (length == 3 && code_point < 0x800) || (length == 4 && code_point < 0x10000);
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  if (overlong || surrogate || code_point > 0x10FFFF) return 0;
  return length;
}

bool is_c1_control(std::string_view character) {
  return character.size() == 2 && static_cast<unsigned char>(character[0]) == 0xC2 &&
         static_cast<unsigned char>(character[1]) < 0xA0;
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
    std::size_t length = 1;
    if (byte == '\t') {
      shown += "\\t";
    } else if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\r') {
      shown += "\\r";
    } else if (byte == kEscape) {
      shown += "\\e";
    } else if (byte < 0x20 || byte == kDelete) {
      append_hex(shown, byte);
    } else if (byte < 0x80) {
      shown += static_cast<char>(byte);
    } else if (std::size_t utf8 = utf8_length(text); utf8 == 0) {
      append_hex(shown, byte);
    } else if (is_c1_control(text.substr(0, utf8))) {
      append_hex(shown, byte);
      append_hex(shown, static_cast<unsigned char>(text[1]));
      length = utf8;
    } else {
      shown.append(text.substr(0, utf8));
      length = utf8;
    }
    text.remove_prefix(length);
  }
  return shown;
}

}  // namespace platform
