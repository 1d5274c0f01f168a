#pragma once

// The print-stream marker filter: takes the bytes that programs print, one at a time, and sends
// on the bytes for an HP LaserJet. Markers such as |B| and control codes such as STX become PCL
// commands, the program's own PCL sequences pass (combined ones split into single ones), the data
// bytes announced by a "W" pass untouched, and bold is made by overstriking.
//
// Pure logic over bytes: the same input from the same state gives the same output. This is the
// byte-by-byte form; filter_bulk.h has the same for runs of bytes.

#include <array>
#include <cstdint>
#include <span>

#include "printfilter/byte_class.h"
#include "printfilter/commands.h"
#include "printfilter/printer_output.h"

namespace printfilter {

// Limits of the state record.
inline constexpr int kMarkerDigitLimit = 6;
inline constexpr int kMarkerTextLimit = 9;
inline constexpr int kPendingLimit = 100;
inline constexpr int kRawCountLimit = 32767;

enum class EscapePhase : std::uint8_t {
  start = 0,         // the next byte is the one after ESC
  group_letter = 1,  // the next byte is the group letter
  parameters = 2,
};

// The value of the current parameter, read as its characters come: leading white space, an
// optional sign, then digits up to the first other character. Reading as they come means no
// length of value is too long; the magnitude stops at the raw count's limit.
struct ParameterValue {
  enum class Stage : std::uint8_t { leading, signed_, digits, done };
  Stage stage = Stage::leading;
  bool negative = false;
  std::int16_t magnitude = 0;

  void take(std::uint8_t c);
  std::int16_t value() const {
    return negative ? static_cast<std::int16_t>(-magnitude) : magnitude;
  }
  bool operator==(const ParameterValue&) const = default;
};

// The filter's one state record.
struct FilterState {
  // Style states.
  bool underline = false;
  bool italic = false;
  bool bold = false;
  bool secondary_font = false;
  std::uint8_t strike_count = 3;
  std::array<std::uint8_t, 2> move_back{'8', 0};  // decipoints, as one or two digits
  std::uint8_t move_back_length = 1;

  // Escape-sequence tracking.
  bool escape_open = false;
  EscapePhase phase = EscapePhase::start;
  std::uint8_t group_char = 0;
  std::uint8_t group_letter = 0;
  bool data_follows = false;
  ParameterValue value;
  std::int16_t raw_count = 0;  // data bytes still to pass untouched
  bool just_ended = false;
  bool split_pending = false;
  std::uint8_t pending_length = 0;
  std::array<std::uint8_t, kPendingLimit> pending{};

  // Marker state.
  bool marker_open = false;
  bool digit_seen = false;
  bool letter_seen = false;
  std::uint8_t command = 0;
  std::uint8_t marker_length = 0;
  std::uint8_t digit_count = 0;
  std::array<std::uint8_t, kMarkerTextLimit> marker_text{};
  std::array<std::uint8_t, kMarkerDigitLimit> digits{};

  bool operator==(const FilterState&) const = default;
};

// Gives every field its starting value: strike count 3, move-back "8", all else off or empty.
void reset_filter(FilterState& state);

// Everything except plain text in a quiet state.
void filter_char_tracked(FilterState& state, std::uint8_t c, PrinterOutput& out);

// Takes one input byte and sends the bytes it produces, in order, through out.send_to_printer.
inline void filter_char(FilterState& state, std::uint8_t c, PrinterOutput& out) {
  // Most bytes are text with no marker, sequence, data or bold in progress: they pass as they are.
  if (!(state.marker_open | state.escape_open | state.bold | (state.raw_count > 0)) &&
      !is_control(c) && c != kMarkerBar) {
    state.just_ended = false;
    out.send_to_printer(c);
    return;
  }
  filter_char_tracked(state, c, out);
}

// Sends what the filter holds back (an open marker's text, the parameters of a split sequence
// not yet sent) and closes what held it: for the end of a job, so that these bytes reach that
// job's printer and not the start of the next job. Everything else carries on.
void send_held_bytes(FilterState& state, PrinterOutput& out);

}  // namespace printfilter
