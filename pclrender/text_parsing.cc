/*
 * Turns text bytes into character codes one byte at a time. A character of several bytes is
 * gathered in pending_ while still_to_come_ counts the bytes it lacks, and until it is whole
 * feed() returns a step without a code. The two-byte methods are handled in feed() itself, UTF-8
 * in feed_utf8().
 */
#include "pclrender/text_parsing.h"

namespace pclrender {

std::optional<TextParsing::Method> TextParsing::method_of(int value) {
  switch (value) {
    case 0:
    case 1:
      return Method::one_byte;
    case 21:
      return Method::two_byte;
    case 31:
      return Method::two_byte_from_lead;
    case 83:
      return Method::utf8;
    default:
      return std::nullopt;
  }
}

void TextParsing::set_method(Method method) {
  method_ = method;
  // Enough to drop a half-read character, since the next lead byte overwrites pending_.
  still_to_come_ = 0;
}

TextParsing::Step TextParsing::feed(unsigned char byte) {
  switch (method_) {
    case Method::one_byte:
      return {byte};
    case Method::utf8:
      return feed_utf8(byte);
    case Method::two_byte:
    case Method::two_byte_from_lead:
      break;
  }
  // The second byte is taken whatever its value, even a control code: 81h 40h gives 8140h.
  if (still_to_come_ > 0) {
    still_to_come_ = 0;
    return {pending_ << 8 | byte};
  }
  const bool lead = method_ == Method::two_byte
                        ? byte >= 0x21
                        : (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
  if (!lead) return {byte};
  pending_ = byte;
  still_to_come_ = 1;
  return {};
}

TextParsing::Step TextParsing::feed_utf8(unsigned char byte) {
  Step step;
  if ((byte & 0xC0) == 0x80) {
    if (still_to_come_ == 0) return {std::nullopt, true};
    pending_ = pending_ << 6 | (byte & 0x3F);
    if (--still_to_come_ > 0) return {};
    // Checked once the sequence is whole: C0h AFh yields 2Fh, below the least value 80h for two
    // bytes, so it is overlong.
    if (pending_ < least_ || pending_ > 0x10FFFF || (pending_ >= 0xD800 && pending_ <= 0xDFFF)) {
      return {std::nullopt, true};
    }
    return {pending_};
  }
  // A step can report a break and still carry a code: after E2h 82h, an 'x' gives both.
  step.broken = still_to_come_ > 0;  // a lead byte cut short by this one
  still_to_come_ = 0;
  if (byte < 0x80) {
    step.code = byte;
  } else if (byte >= 0xC0 && byte < 0xE0) {
    pending_ = byte & 0x1F;
    still_to_come_ = 1;
    least_ = 0x80;
  } else if (byte >= 0xE0 && byte < 0xF0) {
    pending_ = byte & 0x0F;
    still_to_come_ = 2;
    least_ = 0x800;
  } else if (byte >= 0xF0 && byte < 0xF5) {
    pending_ = byte & 0x07;
    still_to_come_ = 3;
    least_ = 0x10000;
  } else {
    step.broken = true;  // F5h-FFh start nothing
  }
  return step;
}

}  // namespace pclrender
