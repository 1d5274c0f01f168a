#pragma once

#include <array>

#include "twoup/encoding_choice.h"
#include "twoup/plain_run.h"

namespace twoup {

// A control character as a listing shows it where its text must not command the printer: "^"
// and a letter, "^[" for ESC, "^?" for DEL. Tab, LF, CR and FF keep their meaning in a listing,
// and 1Ah ends its text: they have none.
inline constexpr std::array<bool, 256> kHasStandIn = [] {
  std::array<bool, 256> has{};
  for (unsigned char c = 0; c < 0x20; ++c) has[c] = true;
  constexpr unsigned char kKeepTheirMeaning[] = {'\t', '\n', '\r', '\f', kTextEnd};
  for (unsigned char c : kKeepTheirMeaning) has[c] = false;
  has[kDelete] = true;
  return has;
}();

// The letter behind the "^" of a character that has a stand-in.
constexpr unsigned char stand_in_letter(unsigned char c) {
  return c == kDelete ? '?' : static_cast<unsigned char>(c + '@');
}

}  // namespace twoup
