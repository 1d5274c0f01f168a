#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace twoup {

// What a code point is taken to be where the bytes are no valid UTF-8.
inline constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// One character from the bytes at the start of `bytes`: its code point (kNotUtf8 for bytes that
// begin no valid sequence) and how many bytes it takes (at least 1; an invalid sequence takes
// its longest valid beginning). Takes 0 bytes when `bytes` ends inside a sequence that is valid
// so far: more bytes are needed to tell.
struct Utf8Char {
  char32_t code_point;
  std::size_t length;
};
Utf8Char decode_utf8(std::span<const unsigned char> bytes);

// The first byte beyond ASCII from `in` on, or `end`.
const unsigned char* skip_ascii(const unsigned char* in, const unsigned char* end);

// Tells whether a text, fed a piece at a time, is valid UTF-8 (no overlong forms, surrogates or
// code points past 10FFFFh) and whether it holds any character beyond ASCII.
class Utf8Check {
 public:
  // False once the text so far is invalid; feed no more then.
  bool feed(std::span<const unsigned char> bytes);
  // Valid, and not ended inside a sequence.
  bool valid() const { return valid_ && remaining_ == 0; }
  bool beyond_ascii() const { return beyond_ascii_; }

 private:
  bool valid_ = true;
  bool beyond_ascii_ = false;
  int remaining_ = 0;  // continuation bytes still due
  // The range of the next continuation byte (narrower after E0h, EDh, F0h and F4h).
  unsigned char low_ = 0x80;
  unsigned char high_ = 0xBF;
};

}  // namespace twoup
