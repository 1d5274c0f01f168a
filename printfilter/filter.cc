#include "printfilter/filter.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "printfilter/filter_steps.h"

namespace printfilter {
namespace {

constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kFormFeed = 0x0C;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr int kPrefixLength = 3;  // ESC, group character, group letter

void send(PrinterOutput& out, std::string_view text) {
  std::memcpy(out.extend(text.size()), text.data(), text.size());
}

void send(PrinterOutput& out, std::span<const std::uint8_t> bytes) {
  send_run(out, bytes.data(), bytes.size());
}

bool is_group_char(std::uint8_t c) { return c == '&' || c == '(' || c == ')' || c == '*'; }

bool accepts_group_letter(std::uint8_t group, std::uint8_t c) {
  std::string_view letters = group == '&' ? "adkls" : group == '*' ? "bcprt" : "0128sx";
  return letters.find(static_cast<char>(c)) != std::string_view::npos;
}

// The group letters whose sequences end in a "W" that announces data bytes.
bool announces_data(std::uint8_t group, std::uint8_t letter) {
  return (group == '*' && letter == 'b') || ((group == '(' || group == ')') && letter == 's');
}

bool accepts_continuation(std::uint8_t group, std::uint8_t c) {
  std::string_view letters = group == '&' ? "cdefghlmoprvx" : group == '*' ? "abrw" : "bhpstv";
  return letters.find(static_cast<char>(c)) != std::string_view::npos;
}

void set_weight(FilterState& s, std::uint8_t strikes) {
  const MoveBack back = move_back_of(strikes);
  s.strike_count = strikes;
  s.move_back = back.digits;
  s.move_back_length = back.length;
}

void send_pending(FilterState& s, PrinterOutput& out, int from) {
  if (s.pending_length > from)
    send(out, std::span(s.pending).subspan(from, s.pending_length - from));
  s.pending_length = 0;
  s.split_pending = false;
}

void close_sequence(FilterState& s) {
  s.escape_open = false;
  s.phase = EscapePhase::start;
  s.data_follows = false;
  s.value = {};
  s.split_pending = false;
  s.pending_length = 0;
}

// A sequence that something other than its terminator ends: the parameters held back are sent,
// without the prefix that only a later terminator would have needed.
void break_sequence(FilterState& s, PrinterOutput& out) {
  if (s.split_pending) send_pending(s, out, kPrefixLength);
  close_sequence(s);
}

// The output stage: held back while a split is pending, overstruck while bold.
void output(FilterState& s, std::uint8_t c, PrinterOutput& out) {
  if (s.split_pending) {
    // A full buffer is sent as it stands; the sequence goes on unsplit, so the printer gets the
    // same bytes as if the buffer had room.
    if (s.pending_length == kPendingLimit) {
      send_pending(s, out, 0);
      out.send_to_printer(c);
      return;
    }
    s.pending[s.pending_length++] = c;
    return;
  }
  if (s.bold && !s.escape_open && !is_control(c) && !s.just_ended) {
    overstrike(s, c, out);
    return;
  }
  out.send_to_printer(c);
}

}  // namespace

void run_command(FilterState& s, std::uint8_t code, PrinterOutput& out) {
  const Command* command = command_of(code);
  if (command == nullptr) {
    output(s, code, out);
    return;
  }
  switch (command->effect) {
    case Effect::send:
      send(out, command->pcl);
      return;
    case Effect::bold:
      s.bold = !s.bold;
      return;
    case Effect::underline:
      s.underline = !s.underline;
      send(out, s.underline ? command->pcl : command->pcl_off);
      return;
    case Effect::italic:
      s.italic = !s.italic;
      // While the secondary font is in use, the style goes to it.
      send(out, italic_pcl(s.italic, s.secondary_font));
      return;
    case Effect::shift_out:
    case Effect::shift_in:
      s.secondary_font = command->effect == Effect::shift_out;
      output(s, code, out);
      return;
    case Effect::weight:
      set_weight(s, command->strikes);
      return;
  }
}

namespace {

void close_marker(FilterState& s) {
  s.marker_open = false;
  s.digit_seen = false;
  s.letter_seen = false;
  s.command = 0;
  s.marker_length = 0;
  s.digit_count = 0;
  s.marker_text = {};
  s.digits = {};
}

void add_to_marker(FilterState& s, std::uint8_t c) { s.marker_text[s.marker_length++] = c; }

// An abandoned marker goes out as it was typed, with the byte that broke it.
void abandon_marker(FilterState& s, std::uint8_t c, PrinterOutput& out) {
  add_to_marker(s, c);
  send(out, std::span(s.marker_text).first(s.marker_length));
  close_marker(s);
}

void collect_marker(FilterState& s, std::uint8_t c, PrinterOutput& out) {
  if (!s.marker_open) {
    s.marker_open = true;
    s.marker_text[0] = kMarkerBar;
    s.marker_length = 1;
    return;
  }
  if (is_digit(c)) {
    if (s.digit_count == kMarkerDigitLimit) {
      abandon_marker(s, c, out);
      return;
    }
    s.digits[s.digit_count++] = c;
    add_to_marker(s, c);
    s.digit_seen = true;
    return;
  }
  if (is_letter(c)) {
    std::uint8_t code = 0;
    if (s.digit_seen || s.letter_seen || !marker_command(c, code)) {
      abandon_marker(s, c, out);
      return;
    }
    add_to_marker(s, c);
    s.command = code;
    s.letter_seen = true;
    return;
  }
  if (c == kMarkerBar) {
    if (s.marker_length == 1) {
      send(out, "||");
      close_marker(s);
    } else if (s.letter_seen) {
      std::uint8_t code = s.command;
      close_marker(s);
      run_command(s, code, out);
    } else {
      send(out, kFontSelectPrefix);
      send(out, std::span(s.digits).first(s.digit_count));
      send(out, kFontSelectSuffix);
      close_marker(s);
    }
    return;
  }
  abandon_marker(s, c, out);
}

enum class Tracked { consumed, passed_on };

// Follows an open escape sequence. passed_on: the sequence is over and c goes on as an ordinary
// byte.
Tracked track_escape(FilterState& s, std::uint8_t c, PrinterOutput& out) {
  switch (s.phase) {
    case EscapePhase::start:
      if (is_group_char(c)) {
        s.group_char = c;
        s.phase = EscapePhase::group_letter;
        output(s, c, out);
        return Tracked::consumed;
      }
      if (c == 'E') {
        // Printer reset: the printer drops its styles, so the filter does too.
        s.underline = false;
        s.italic = false;
        s.bold = false;
        s.secondary_font = false;
      }
      close_sequence(s);
      s.just_ended = true;
      return Tracked::passed_on;

    case EscapePhase::group_letter:
      if (!accepts_group_letter(s.group_char, c)) {
        close_sequence(s);
        return Tracked::passed_on;
      }
      s.group_letter = c;
      if (announces_data(s.group_char, c)) {
        s.data_follows = true;
        s.value = {};
      }
      s.phase = EscapePhase::parameters;
      output(s, c, out);
      return Tracked::consumed;

    case EscapePhase::parameters:
      break;
  }

  if (c >= 0x40 && c <= 0x5E) {  // terminator
    if (s.split_pending) send_pending(s, out, 0);
    if (s.data_follows && c == 'W') s.raw_count = s.value.value();
    close_sequence(s);
    s.just_ended = true;
    return Tracked::passed_on;
  }
  if (c >= 'a' && c <= 'z') {
    if (!accepts_continuation(s.group_char, c)) {
      break_sequence(s, out);
      return Tracked::passed_on;
    }
    // Split: what came so far becomes a complete sequence; the rest gets a prefix of its own.
    if (s.split_pending) send_pending(s, out, 0);
    out.send_to_printer(static_cast<std::uint8_t>(c - 0x20));
    s.pending[0] = kEsc;
    s.pending[1] = s.group_char;
    s.pending[2] = s.group_letter;
    s.pending_length = kPrefixLength;
    s.split_pending = true;
    s.value = {};
    return Tracked::consumed;
  }
  if (c == kEsc || c == kFormFeed || c == kLineFeed || c == kCarriageReturn) {
    // These end the sequence whether or not a split is pending, so that none of them is lost
    // and an ESC starts a sequence of its own.
    break_sequence(s, out);
    return Tracked::passed_on;
  }
  if (s.data_follows) s.value.take(c);
  output(s, c, out);
  return Tracked::consumed;
}

}  // namespace

void ParameterValue::take(std::uint8_t c) {
  bool digit = c >= '0' && c <= '9';
  switch (stage) {
    case Stage::leading:
      if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return;
      if (c == '+' || c == '-') {
        negative = c == '-';
        stage = Stage::signed_;
        return;
      }
      [[fallthrough]];
    case Stage::signed_:
    case Stage::digits:
      if (!digit) {
        stage = Stage::done;
        return;
      }
      stage = Stage::digits;
      magnitude = static_cast<std::int16_t>(std::min(magnitude * 10 + (c - '0'), kRawCountLimit));
      return;
    case Stage::done:
      return;
  }
}

void reset_filter(FilterState& state) { state = FilterState{}; }

void send_held_bytes(FilterState& s, PrinterOutput& out) {
  if (s.marker_open) {
    send(out, std::span(s.marker_text).first(s.marker_length));
    close_marker(s);
  }
  if (s.split_pending) break_sequence(s, out);
}

void filter_char_tracked(FilterState& s, std::uint8_t c, PrinterOutput& out) {
  s.just_ended = false;
  if (s.raw_count > 0) {
    --s.raw_count;
    out.send_to_printer(c);
    return;
  }
  if (s.marker_open && c == kEsc) {
    // An ESC ends the marker that it breaks, which goes out as it stands, and still starts the
    // sequence that the program sends: raster data after a bar stays data.
    send(out, std::span(s.marker_text).first(s.marker_length));
    close_marker(s);
  } else if (s.marker_open || c == kMarkerBar) {
    // A bar inside a split sequence ends the sequence first, so that the pending bytes and the
    // marker's bytes reach the printer in the order they came.
    if (!s.marker_open && s.split_pending) break_sequence(s, out);
    collect_marker(s, c, out);
    return;
  }
  if (s.escape_open && track_escape(s, c, out) == Tracked::consumed) return;
  if (c == kEsc) {
    s.escape_open = true;
    s.phase = EscapePhase::start;
    output(s, c, out);
    return;
  }
  if (is_control(c)) {
    run_command(s, c, out);
  } else {
    output(s, c, out);
  }
}

}  // namespace printfilter
