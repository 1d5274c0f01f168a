#pragma once

// The filter's commands, listed once: the control bytes that act as commands, the marker letters
// that name them, the PCL that they send, and what the rest of the filter derives from that list.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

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

// What a command does besides sending its PCL.
enum class Effect : std::uint8_t {
  send,       // sends its PCL, nothing more
  bold,       // bold on or off: the characters after it are overstruck
  underline,  // underline on or off
  italic,     // italics on or off, for the font in use
  shift_out,  // the secondary font from here on; the byte goes to the printer
  shift_in,   // the primary font from here on; the byte goes to the printer
  weight,     // how many strikes make a bold character
};

struct Command {
  std::uint8_t code;
  std::uint8_t marker_letter;  // 0: no marker names it
  Effect effect;
  std::string_view pcl = {};      // sent when it acts, or a toggle when it turns on
  std::string_view pcl_off = {};  // a toggle's when it turns off
  std::uint8_t strikes = 0;       // a weight's strikes for each bold character
};

inline constexpr std::array<Command, 12> kCommands = {{
    {kBoldToggle, 'B', Effect::bold},
    {kUnderlineToggle, 'U', Effect::underline, "\x1b&dD", "\x1b&d@"},
    // For the primary font; the secondary font's has ')' for '('.
    {kItalicToggle, 'I', Effect::italic, "\x1b(s1S", "\x1b(s0S"},
    {kHalfLineUp, 'R', Effect::send, "\x1b&a-45V"},
    {kHalfLineDown, 'V', Effect::send, "\x1b&a+45V"},
    {kLandscape, 'L', Effect::send, "\x1b&l1O"},
    {kPortrait, 'P', Effect::send, "\x1b&l0O"},
    {kShiftOut, 0, Effect::shift_out},
    {kShiftIn, 0, Effect::shift_in},
    {kLightWeight, 'l', Effect::weight, {}, {}, 3},
    {kMediumWeight, 'm', Effect::weight, {}, {}, 4},
    {kDarkWeight, 'd', Effect::weight, {}, {}, 10},
}};

// The other PCL that markers become. A font number selects that downloaded font as the primary
// font: the prefix, the number's digits as typed, the suffix.
inline constexpr std::string_view kFontSelectPrefix = "\x1b(";
inline constexpr std::string_view kFontSelectSuffix = "X";
// A bold character: the character, then before each further strike BS and a move of
// kStrikeAdvance decipoints right; after the last, a move back as far as the strikes went.
inline constexpr int kStrikeAdvance = 4;
inline constexpr std::string_view kStrikeStep = "\b\x1b&a+4H";
static_assert(kStrikeStep[kStrikeStep.size() - 2] == '0' + kStrikeAdvance);
inline constexpr std::string_view kMoveBackPrefix = "\x1b&a-";
inline constexpr std::string_view kMoveBackSuffix = "H";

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

// The row of each command code, kCommands.size() for a byte that is none.
inline constexpr std::array<std::uint8_t, 256> kCommandRows = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(kCommands.size());
  for (std::size_t row = 0; row < kCommands.size(); ++row) {
    table[kCommands[row].code] = static_cast<std::uint8_t>(row);
  }
  return table;
}();

// A PCL string of the primary font, as the secondary font's: ')' for the '(' after ESC.
template <std::size_t N>
struct SecondaryFontPcl {
  std::array<char, N> text{};
  constexpr explicit SecondaryFontPcl(std::string_view primary) {
    for (std::size_t i = 0; i < N; ++i) text[i] = primary[i];
    text[1] = ')';
  }
  constexpr std::string_view view() const { return {text.data(), N}; }
};

constexpr const Command& row_of(std::uint8_t code) { return kCommands[kCommandRows[code]]; }

inline constexpr SecondaryFontPcl<row_of(kItalicToggle).pcl.size()> kSecondaryItalicOn{
    row_of(kItalicToggle).pcl};
inline constexpr SecondaryFontPcl<row_of(kItalicToggle).pcl_off.size()> kSecondaryItalicOff{
    row_of(kItalicToggle).pcl_off};

}  // namespace detail

// The command with this code, or null for a byte that is none.
constexpr const Command* command_of(std::uint8_t code) {
  std::uint8_t row = detail::kCommandRows[code];
  return row < kCommands.size() ? &kCommands[row] : nullptr;
}

// What turning italics on or off sends, for the font in use.
constexpr std::string_view italic_pcl(bool on, bool secondary_font) {
  const Command& italic = detail::row_of(kItalicToggle);
  if (secondary_font) {
    return on ? detail::kSecondaryItalicOn.view() : detail::kSecondaryItalicOff.view();
  }
  return on ? italic.pcl : italic.pcl_off;
}

// How far back a bold character moves, in decipoints, after a weight's strikes: as far as they
// went, so that it leaves the cursor where a plain one does. As one or two digits.
struct MoveBack {
  std::array<std::uint8_t, 2> digits{};
  std::uint8_t length = 0;
};
constexpr MoveBack move_back_of(std::uint8_t strikes) {
  int decipoints = kStrikeAdvance * (strikes - 1);
  if (decipoints < 10) return {{static_cast<std::uint8_t>('0' + decipoints), 0}, 1};
  return {{static_cast<std::uint8_t>('0' + decipoints / 10),
           static_cast<std::uint8_t>('0' + decipoints % 10)},
          2};
}
static_assert([] {
  for (const Command& command : kCommands) {
    if (command.effect == Effect::weight && kStrikeAdvance * (command.strikes - 1) >= 100) {
      return false;
    }
  }
  return true;
}());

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
