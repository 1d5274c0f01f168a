#pragma once

// Steps of the filter that its byte-by-byte form and its bulk form share.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "printfilter/filter.h"

namespace printfilter {

// Bytes that go out as they are. Runs between markers are short, too short for a call: they are
// copied in blocks of 16 (the last one overlapping) or, when fewer, in two overlapping words.
inline constexpr std::size_t kLongRun = 256;

inline void send_run(PrinterOutput& out, const std::uint8_t* from, std::size_t count) {
  std::uint8_t* to = out.extend(count);
  if (count > kLongRun) {
    std::memcpy(to, from, count);
  } else if (count >= 16) {
    for (std::size_t at = 0; at + 16 < count; at += 16) std::memcpy(to + at, from + at, 16);
    std::memcpy(to + count - 16, from + count - 16, 16);
  } else if (count >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 8, from + count - 8, 8);
  } else if (count >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + count - 4, from + count - 4, 4);
  } else {
    for (std::size_t at = 0; at < count; ++at) to[at] = from[at];
  }
}

inline void overstrike(FilterState& s, std::uint8_t c, PrinterOutput& out) {
  // c, then the strike step before each further strike; then the move back.
  static_assert(kMoveBackSuffix.size() == 1);
  std::size_t strikes = s.strike_count;
  std::uint8_t* at = out.extend(strikes + (strikes - 1) * kStrikeStep.size() +
                                kMoveBackPrefix.size() + s.move_back_length + 1);
  for (std::size_t strike = 1; strike < strikes; ++strike) {
    *at++ = c;
    std::memcpy(at, kStrikeStep.data(), kStrikeStep.size());
    at += kStrikeStep.size();
  }
  *at++ = c;
  std::memcpy(at, kMoveBackPrefix.data(), kMoveBackPrefix.size());
  at += kMoveBackPrefix.size();
  *at++ = s.move_back[0];
  if (s.move_back_length == 2) *at++ = s.move_back[1];
  *at = static_cast<std::uint8_t>(kMoveBackSuffix[0]);
}

// Carries out the command with this code, as a marker or a control byte names it.
void run_command(FilterState& s, std::uint8_t code, PrinterOutput& out);

}  // namespace printfilter
