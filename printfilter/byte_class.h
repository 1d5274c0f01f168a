#pragma once

#include <array>
#include <cstdint>

namespace printfilter {

// The filter's byte classes. The upper half of the table repeats the lower half: a byte of 80h
// or more is in the classes of that byte minus 80h.
enum ByteClass : std::uint8_t {
  kControl = 1,  // 00h-1Fh, 7Fh
  kDigit = 2,    // "0"-"9"
  kLetter = 4,   // "A"-"Z", "a"-"z"
  kWhite = 8,    // 09h-0Dh, 20h
};

namespace detail {
constexpr std::array<std::uint8_t, 256> make_byte_classes() {
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    int c = i & 0x7F;
    std::uint8_t classes = 0;
    if (c < 0x20 || c == 0x7F) classes |= kControl;
    if (c >= '0' && c <= '9') classes |= kDigit;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) classes |= kLetter;
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20) classes |= kWhite;
    table[static_cast<std::size_t>(i)] = classes;
  }
  return table;
}
inline constexpr std::array<std::uint8_t, 256> kByteClasses = make_byte_classes();
}  // namespace detail

constexpr bool is_control(std::uint8_t c) { return detail::kByteClasses[c] & kControl; }
constexpr bool is_digit(std::uint8_t c) { return detail::kByteClasses[c] & kDigit; }
constexpr bool is_letter(std::uint8_t c) { return detail::kByteClasses[c] & kLetter; }
constexpr bool is_white(std::uint8_t c) { return detail::kByteClasses[c] & kWhite; }

}  // namespace printfilter
