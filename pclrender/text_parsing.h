#pragma once

#include <cstdint>
#include <optional>

namespace pclrender {

// How text bytes make characters, as ESC &t#P chooses: one byte a character (0 and 1), two
// bytes a character from 21h on (21), two bytes from a lead byte of 81h-9Fh or E0h-FCh (31), or
// UTF-8 (83).
class TextParsing {
 public:
  enum class Method { one_byte, two_byte, two_byte_from_lead, utf8 };

  // The method of an ESC &t#P value, or nullopt for one the printer does not know.
  static std::optional<Method> method_of(int value);

  Method method() const { return method_; }
  // A new method, with any character cut short dropped.
  void set_method(Method method);

  struct Step {
    std::optional<std::uint32_t> code;  // a whole character, or a control code
    bool broken = false;                // bytes before this one that made no character
  };
  // The next text byte. A broken UTF-8 sequence (a stray continuation byte, a lead byte cut
  // short, an overlong form, a surrogate or a value beyond U+10FFFF) gives no character.
  Step feed(unsigned char byte);

 private:
  Step feed_utf8(unsigned char byte);

  Method method_ = Method::one_byte;
  std::uint32_t pending_ = 0;  // the bits so far
  int still_to_come_ = 0;      // continuation bytes
  std::uint32_t least_ = 0;    // the least value the sequence's length may carry
};

}  // namespace pclrender
