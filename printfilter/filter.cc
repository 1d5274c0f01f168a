#include "printfilter/filter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

namespace printfilter {
namespace {

constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kFormFeed = 0x0C;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr int kPrefixLength = 3;  // ESC, group character, group letter

// Bytes that go out as they are. Runs between markers are short, too short for a call: they are
// copied in blocks of 16 (the last one overlapping) or, when fewer, in two overlapping words.
constexpr std::size_t kLongRun = 256;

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

// A fixed text: a copy of known size, which the compiler does in a move or two.
template <std::size_t N>
void send(PrinterOutput& out, const char (&text)[N]) {
  std::memcpy(out.extend(N - 1), text, N - 1);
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

// The marker letters and the command codes they stand for.
constexpr bool marker_command(std::uint8_t c, std::uint8_t& code) {
  switch (c) {
    case 'B':
      code = kBoldToggle;
      return true;
    case 'U':
      code = kUnderlineToggle;
      return true;
    case 'I':
      code = kItalicToggle;
      return true;
    case 'R':
      code = kHalfLineUp;
      return true;
    case 'V':
      code = kHalfLineDown;
      return true;
    case 'P':
      code = kPortrait;
      return true;
    case 'L':
      code = kLandscape;
      return true;
    case 'l':
    case 'm':
    case 'd':
      code = c;
      return true;
    default:
      return false;
  }
}

void set_weight(FilterState& s, std::uint8_t strikes, std::string_view move_back) {
  s.strike_count = strikes;
  s.move_back_length = static_cast<std::uint8_t>(move_back.size());
  for (std::size_t i = 0; i < move_back.size(); ++i) {
    s.move_back[i] = static_cast<std::uint8_t>(move_back[i]);
  }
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

void overstrike(FilterState& s, std::uint8_t c, PrinterOutput& out) {
  // c, then BS and a move 4 decipoints right before each further strike; then the move back.
  constexpr std::string_view kStep = "\b\x1b&a+4H";
  constexpr std::string_view kBack = "\x1b&a-";
  std::size_t strikes = s.strike_count;
  std::uint8_t* at =
      out.extend(strikes + (strikes - 1) * kStep.size() + kBack.size() + s.move_back_length + 1);
  for (std::size_t strike = 1; strike < strikes; ++strike) {
    *at++ = c;
    std::memcpy(at, kStep.data(), kStep.size());
    at += kStep.size();
  }
  *at++ = c;
  std::memcpy(at, kBack.data(), kBack.size());
  at += kBack.size();
  *at++ = s.move_back[0];
  if (s.move_back_length == 2) *at++ = s.move_back[1];
  *at = 'H';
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

void run_command(FilterState& s, std::uint8_t code, PrinterOutput& out) {
  switch (code) {
    case kBoldToggle:
      s.bold = !s.bold;
      return;
    case kUnderlineToggle:
      s.underline = !s.underline;
      send(out, s.underline ? "\x1b&dD" : "\x1b&d@");
      return;
    case kItalicToggle:
      s.italic = !s.italic;
      // While the secondary font is in use, the style goes to it.
      if (s.secondary_font) {
        send(out, s.italic ? "\x1b)s1S" : "\x1b)s0S");
      } else {
        send(out, s.italic ? "\x1b(s1S" : "\x1b(s0S");
      }
      return;
    case kHalfLineUp:
      send(out, "\x1b&a-45V");
      return;
    case kHalfLineDown:
      send(out, "\x1b&a+45V");
      return;
    case kLandscape:
      send(out, "\x1b&l1O");
      return;
    case kPortrait:
      send(out, "\x1b&l0O");
      return;
    case kShiftOut:
      s.secondary_font = true;
      output(s, code, out);
      return;
    case kShiftIn:
      s.secondary_font = false;
      output(s, code, out);
      return;
    case kLightWeight:
      set_weight(s, 3, "8");
      return;
    case kMediumWeight:
      set_weight(s, 4, "12");
      return;
    case kDarkWeight:
      // Ten strikes 4 decipoints apart leave the cursor 36 decipoints further right.
      set_weight(s, 10, "36");
      return;
    default:
      output(s, code, out);
      return;
  }
}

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
      // A font number selects that downloaded font as the primary font.
      send(out, "\x1b(");
      send(out, std::span(s.digits).first(s.digit_count));
      out.send_to_printer('X');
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

void filter_char_tracked(FilterState& s, std::uint8_t c, PrinterOutput& out) {
  s.just_ended = false;
  if (s.raw_count > 0) {
    --s.raw_count;
    out.send_to_printer(c);
    return;
  }
  if (s.marker_open || c == kMarkerBar) {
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

namespace {

// Marks, in the high bit of each byte, the bytes of `word` that can never pass as plain text:
// control bytes (by their low 7 bits, as the byte classes have it) and the marker bar. The mark
// of the lowest such byte is exact; marks above it may be false, which is all a search needs.
std::uint64_t special_bytes(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  auto zero_bytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  std::uint64_t low = word & ~kHighs;
  std::uint64_t below_space = (low - kOnes * 0x20) & ~low & kHighs;
  return below_space | zero_bytes(low ^ (kOnes * 0x7F)) | zero_bytes(word ^ (kOnes * kMarkerBar));
}

// Control bytes that are no command: with nothing in progress, they go out as they are.
constexpr std::array<bool, 256> kPassesWhenQuiet = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    auto byte = static_cast<std::uint8_t>(c);
    table[byte] = is_control(byte) && byte != kEsc && byte != kBoldToggle &&
                  byte != kUnderlineToggle && byte != kItalicToggle && byte != kHalfLineUp &&
                  byte != kHalfLineDown && byte != kLandscape && byte != kPortrait &&
                  byte != kShiftOut && byte != kShiftIn;
  }
  return table;
}();

bool passes_when_quiet(std::uint8_t c) { return kPassesWhenQuiet[c]; }

// With nothing in progress and bold off, every byte goes out as it is except these: the marker
// bar, ESC and the command bytes. All of them are below 20h or the bar itself.
constexpr std::array<bool, 256> kEndsQuietRun = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    auto byte = static_cast<std::uint8_t>(c);
    table[byte] = byte == kMarkerBar || (is_control(byte) && !kPassesWhenQuiet[byte]);
  }
  return table;
}();

using Block = std::uint8_t __attribute__((vector_size(16)));

Block load_block(const std::uint8_t* at) {
  Block block;
  std::memcpy(&block, at, sizeof block);
  return block;
}

// The marked bytes of a block of compare results, as the high bits of two words.
struct Marks {
  std::uint64_t low;
  std::uint64_t high;
  bool any() const { return (low | high) != 0; }
  // One bit a byte, the first byte lowest.
  std::uint32_t bits() const {
    // Moves the high bit of byte i to bit 56 + i.
    constexpr std::uint64_t kGather = 0x0002040810204081ULL;
    return static_cast<std::uint32_t>((low * kGather) >> 56 | (high * kGather) >> 56 << 8);
  }
};

template <typename Compare>
Marks marks_of(Compare compared) {
  auto bytes = reinterpret_cast<Block>(compared);
  std::uint64_t words[2];
  std::memcpy(words, &bytes, sizeof words);
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  return {words[0] & kHighs, words[1] & kHighs};
}

// The bytes of the block that end a quiet run, as kEndsQuietRun has them.
Marks quiet_run_ends(Block block) {
  auto within = [&block](std::uint8_t first, std::uint8_t last) {
    return static_cast<Block>(block - first) <= static_cast<std::uint8_t>(last - first);
  };
  // STX; SO, SI, DLE; DC4, NAK; ESC, FS; RS, US; the bar.
  return marks_of((block == kBoldToggle) | within(kShiftOut, kPortrait) |
                  within(kItalicToggle, kUnderlineToggle) | within(kEsc, kLandscape) |
                  within(kHalfLineUp, kHalfLineDown) | (block == kMarkerBar));
}

// The bytes that, right after a bar, make a marker go on: digits (by class) and the marker
// letters. After any other byte the marker is abandoned, and both bytes go out as they came;
// "||" goes out as it came too.
constexpr std::array<bool, 256> kContinuesMarker = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    auto byte = static_cast<std::uint8_t>(c);
    std::uint8_t code = 0;
    table[byte] = is_digit(byte) || marker_command(byte, code);
  }
  return table;
}();

// The end of the run that starts at `at` and goes out unchanged while nothing is in progress and
// bold is off: text, the control bytes that are no command, and bars that the next byte ends at
// once (that byte with them, whatever it is).
const std::uint8_t* quiet_run_end(const std::uint8_t* at, const std::uint8_t* end) {
  // Where the run ends at `stop`, or nullptr when it goes on at stop + 2.
  auto ends_at = [end](const std::uint8_t* stop) {
    bool passing_bar = *stop == kMarkerBar && end - stop >= 2 && !kContinuesMarker[stop[1]];
    return passing_bar ? nullptr : stop;
  };
  if constexpr (std::endian::native == std::endian::little) {
    while (end - at >= 16) {
      Block block = load_block(at);
      std::size_t taken = 0;  // bytes of the block that belong to the run for certain
      // Most blocks hold no byte below 20h and no bar; only those that do need the exact test.
      if (marks_of((block < 0x20) | (block == kMarkerBar)).any()) {
        for (std::uint32_t stops = quiet_run_ends(block).bits(); stops != 0; stops &= stops - 1) {
          auto stop = static_cast<std::size_t>(std::countr_zero(stops));
          if (stop < taken) continue;  // the byte after a bar that passes, taken with it
          if (ends_at(at + stop)) return at + stop;
          taken = stop + 2;  // which may reach into the next block
        }
      }
      at += std::max<std::size_t>(16, taken);
    }
  }
  while (at < end) {
    if (!kEndsQuietRun[*at]) {
      ++at;
    } else if (ends_at(at)) {
      return at;
    } else {
      at += 2;
    }
  }
  return at;
}

// The end of the run of plain-text bytes that starts at `at`.
const std::uint8_t* plain_run_end(const std::uint8_t* at, const std::uint8_t* end) {
  if constexpr (std::endian::native == std::endian::little) {
    while (end - at >= 8) {
      std::uint64_t word;
      std::memcpy(&word, at, sizeof word);
      if (std::uint64_t marks = special_bytes(word)) return at + std::countr_zero(marks) / 8;
      at += 8;
    }
  }
  while (at < end && !is_control(*at) && *at != kMarkerBar) ++at;
  return at;
}

// Both forms of filter_bytes; runs are named in `runs` when there is one.
void filter_run_by_run(FilterState& state, std::span<const std::uint8_t> bytes, PrinterOutput& out,
                       std::vector<PassedRun>* runs) {
  const std::uint8_t* at = bytes.data();
  const std::uint8_t* end = at + bytes.size();
  auto pass = [&](std::size_t count) {
    if (runs && count >= kNamedRunMinimum) {
      runs->push_back({out.size(), static_cast<std::size_t>(at - bytes.data()), count});
    } else {
      send_run(out, at, count);
    }
    at += count;
  };
  while (at < end) {
    // Shortcuts for what filter_char would do byte by byte, with the same result: data bytes
    // and quiet text in one copy, a bold passage strike by strike, a one-letter marker at once.
    if (state.raw_count > 0) {
      std::size_t run = std::min<std::size_t>(static_cast<std::size_t>(state.raw_count),
                                              static_cast<std::size_t>(end - at));
      state.raw_count = static_cast<std::int16_t>(state.raw_count - static_cast<int>(run));
      state.just_ended = false;
      pass(run);
      continue;
    }
    if (!state.marker_open && !state.escape_open) {
      if (!state.bold) {
        const std::uint8_t* run_end = quiet_run_end(at, end);
        if (run_end != at) {
          state.just_ended = false;
          pass(static_cast<std::size_t>(run_end - at));
          if (at == end) break;
        }
        // At a bar, an ESC or a command byte.
      } else {
        const std::uint8_t* run_end = plain_run_end(at, end);
        if (run_end != at) {
          state.just_ended = false;
          for (; at < run_end; ++at) overstrike(state, *at, out);
          continue;
        }
        if (passes_when_quiet(*at)) {
          state.just_ended = false;
          out.send_to_printer(*at++);
          continue;
        }
      }
      std::uint8_t code = 0;
      if (*at == kMarkerBar && end - at >= 3 && at[2] == kMarkerBar &&
          marker_command(at[1], code)) {
        state.just_ended = false;
        run_command(state, code, out);
        at += 3;
        continue;
      }
    }
    filter_char_tracked(state, *at++, out);
  }
}

}  // namespace

void filter_bytes(FilterState& state, std::span<const std::uint8_t> bytes, PrinterOutput& out) {
  filter_run_by_run(state, bytes, out, nullptr);
}

void filter_bytes(FilterState& state, std::span<const std::uint8_t> bytes, PrinterOutput& out,
                  std::vector<PassedRun>& runs) {
  filter_run_by_run(state, bytes, out, &runs);
}

}  // namespace printfilter
