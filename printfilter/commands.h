#pragma once

// The filter's commands, listed once: the control bytes that act as commands, the marker letters
// that name them, and what the rest of the filter derives from that list.

#include <array>
#include <cstdint>

#include "printfilter/byte_class.h"

namespace printfilter {

inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::uint8_t kMarkerBar = '|';

// Command codes: the control bytes that act as commands, and the three weight letters.
inline constexpr std::uint8_t kBoldToggle = 0x02;       // STX, |B|
inline constexpr std::uint8_t kUnderlineToggle = 0x15;  // NAK, |U|
inline constexpr std::uint8_t kItalicToggle = 0x14;     // DC4, |I|
inline constexpr std::uint8_t kHalfLineUp = 0x1E;       // RS, |R|
inline constexpr std::uint8_t kHalfLineDown = 0x1F;     // US, |V|
inline constexpr std::uint8_t kLandscape = 0x1C;        // FS, |L|
inline constexpr std::uint8_t kPortrait = 0x10;         // DLE, |P|
inline constexpr std::uint8_t kShiftOut = 0x0E;         // SO: secondary font
inline constexpr std::uint8_t kShiftIn = 0x0F;          // SI: primary font
inline constexpr std::uint8_t kLightWeight = 'l';
inline constexpr std::uint8_t kMediumWeight = 'm';
inline constexpr std::uint8_t kDarkWeight = 'd';

struct Command {
  std::uint8_t code;
  std::uint8_t marker_letter;  // 0: no marker names it
};

inline constexpr std::array<Command, 12> kCommands = {{
    {kBoldToggle, 'B'},
    {kUnderlineToggle, 'U'},
    {kItalicToggle, 'I'},
    {kHalfLineUp, 'R'},
    {kHalfLineDown, 'V'},
    {kLandscape, 'L'},
    {kPortrait, 'P'},
    {kShiftOut, 0},
    {kShiftIn, 0},
    {kLightWeight, 'l'},
    {kMediumWeight, 'm'},
    {kDarkWeight, 'd'},
}};

namespace detail {

// The command code of each marker letter, 0 for a byte that is none.
inline constexpr std::array<std::uint8_t, 256> kMarkerCommands = [] {
  std::array<std::uint8_t, 256> table{};
  for (const Command& command : kCommands) {
    if (command.marker_letter != 0) table[command.marker_letter] = command.code;
  }
  return table;
}();

// Control bytes that a command or an escape sequence starts.
inline constexpr std::array<bool, 256> kControlCommands = [] {
  std::array<bool, 256> table{};
  for (const Command& command : kCommands) {
    if (is_control(command.code)) table[command.code] = true;
  }
  table[kEsc] = true;
  return table;
}();

}  // namespace detail

// The command that marker letter `c` names: true and its code, or false.
constexpr bool marker_command(std::uint8_t c, std::uint8_t& code) {
  code = detail::kMarkerCommands[c];
  return code != 0;
}

// Control bytes that are no command and start no sequence: with nothing in progress, they go
// out as they are.
constexpr bool passes_when_quiet(std::uint8_t c) {
  return is_control(c) && !detail::kControlCommands[c];
}

// The bytes that, with nothing in progress and bold off, do not go out as they are: the marker
// bar, ESC and the command bytes. All of them are below 20h or the bar itself.
constexpr bool ends_quiet_run(std::uint8_t c) {
  return c == kMarkerBar || detail::kControlCommands[c];
}

// The bytes below 20h that end a quiet run, as ranges of consecutive codes, for tests of many
// bytes at once.
struct CodeRange {
  std::uint8_t first;
  std::uint8_t last;
};
inline constexpr std::size_t kQuietRunEndRanges = [] {
  std::size_t ranges = 0;
  for (int c = 0; c < 0x20; ++c) {
    if (detail::kControlCommands[c] && (c == 0 || !detail::kControlCommands[c - 1])) ++ranges;
  }
  return ranges;
}();
inline constexpr std::array<CodeRange, kQuietRunEndRanges> kQuietRunEnds = [] {
  std::array<CodeRange, kQuietRunEndRanges> ranges{};
  std::size_t at = 0;
  for (int c = 0; c < 0x20; ++c) {
    if (!detail::kControlCommands[c]) continue;
    if (c > 0 && detail::kControlCommands[c - 1]) {
      ranges[at - 1].last = static_cast<std::uint8_t>(c);
    } else {
      ranges[at++] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c)};
    }
  }
  return ranges;
}();

}  // namespace printfilter
