/*
 * Turns messages into frames and back. The frame type is the kind's letter; the payload is empty,
 * a process id of four bytes, or a filter state written field by field. Encoding trusts its input,
 * while decoding checks sizes and ranges and yields nothing on a mismatch, because a decoded state
 * goes straight into the filter. Writer and reader have to name the same fields in the same order.
 */
#include "printfilter/resident/messages.h"

#include <cstring>
#include <span>

namespace printfilter::resident {
namespace {

// The state field by field, in a fixed order and width, so that the bytes mean the same to
// every build.
// Fields of fixed width fill a fixed buffer; nothing grows on the way.
class StateWriter {
 public:
  // Bytes past this capacity are dropped without an error, so the fields put_state() writes must
  // add up to no more than this.
  static constexpr std::size_t kCapacity = 256;

  void put(std::uint8_t value) {
    if (size_ < kCapacity) bytes_[size_++] = value;
  }
  void put(bool value) { put(static_cast<std::uint8_t>(value ? 1 : 0)); }
  // Low byte first, whatever the machine's own order: -2 is 0xFFFE and goes out as FE FF.
  void put16(std::int16_t value) {
    auto bits = static_cast<std::uint16_t>(value);
    put(static_cast<std::uint8_t>(bits));
    put(static_cast<std::uint8_t>(bits >> 8));
  }
  template <std::size_t N>
  void put(const std::array<std::uint8_t, N>& values) {
    for (std::uint8_t value : values) put(value);
  }
  std::span<const std::uint8_t> bytes() const { return std::span(bytes_).first(size_); }

 private:
  std::array<std::uint8_t, kCapacity> bytes_{};
  std::size_t size_ = 0;
};

// Reads fields in order and remembers failure instead of stopping at it. After a failed read the
// values are placeholders, so a caller may fill a whole state without checking in between but must
// ask ok() before using it. ok() also demands that no bytes are left over.
class StateReader {
 public:
  explicit StateReader(std::span<const std::uint8_t> from) : from_(from) {}
  bool ok() const { return ok_ && at_ == from_.size(); }
  std::uint8_t byte() {
    if (at_ >= from_.size()) {
      ok_ = false;
      return 0;
    }
    return from_[at_++];
  }
  // A value above the limit is still returned; what rejects it is the cleared ok_.
  std::uint8_t up_to(std::uint8_t limit) {
    std::uint8_t value = byte();
    if (value > limit) ok_ = false;
    return value;
  }
  // Takes 0 and 1 and nothing else, so an accepted flag encodes back to the same byte.
  bool flag() { return up_to(1) == 1; }
  std::int16_t get16() {
    // Read in a statement of its own, since C++ does not fix which operand of | is evaluated
    // first.
    std::uint16_t low = byte();
    return static_cast<std::int16_t>(low | static_cast<std::uint16_t>(byte()) << 8);
  }
  template <std::size_t N>
  void get(std::array<std::uint8_t, N>& values) {
    // The subtraction cannot wrap: at_ never passes the size. On a shortage the array is left as
    // it was.
    if (from_.size() - at_ < N) {
      ok_ = false;
      return;
    }
    std::memcpy(values.data(), from_.data() + at_, N);
    at_ += N;
  }
  void check(bool condition) { ok_ = ok_ && condition; }

 private:
  std::span<const std::uint8_t> from_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// The order here is the format: get_state() reads in the same order, and moving a field shifts the
// offset of those after it. Earlier contents of the vector are replaced.
void put_state(std::vector<std::uint8_t>& to, const FilterState& s) {
  StateWriter w;
  w.put(s.underline);
  w.put(s.italic);
  w.put(s.bold);
  w.put(s.secondary_font);
  w.put(s.strike_count);
  w.put(s.move_back);
  w.put(s.move_back_length);
  w.put(s.escape_open);
  w.put(static_cast<std::uint8_t>(s.phase));
  w.put(s.group_char);
  w.put(s.group_letter);
  w.put(s.data_follows);
  w.put(static_cast<std::uint8_t>(s.value.stage));
  w.put(s.value.negative);
  w.put16(s.value.magnitude);
  w.put16(s.raw_count);
  w.put(s.just_ended);
  w.put(s.split_pending);
  w.put(s.pending_length);
  w.put(s.pending);
  w.put(s.marker_open);
  w.put(s.digit_seen);
  w.put(s.letter_seen);
  w.put(s.command);
  w.put(s.marker_length);
  w.put(s.digit_count);
  w.put(s.marker_text);
  w.put(s.digits);
  to.assign(w.bytes().begin(), w.bytes().end());
}

bool is_digit_char(std::uint8_t c) { return c >= '0' && c <= '9'; }

std::optional<FilterState> get_state(std::span<const std::uint8_t> from) {
  StateReader r(from);
  FilterState s;
  s.underline = r.flag();
  s.italic = r.flag();
  s.bold = r.flag();
  s.secondary_font = r.flag();
  s.strike_count = r.up_to(10);
  r.check(s.strike_count >= 1);
  r.get(s.move_back);
  s.move_back_length = r.up_to(2);
  // The length is tested before the second character, which counts only when the length is 2; with
  // length 1 it may be any byte.
  r.check(s.move_back_length >= 1 && is_digit_char(s.move_back[0]) &&
          (s.move_back_length == 1 || is_digit_char(s.move_back[1])));
  s.escape_open = r.flag();
  s.phase = static_cast<EscapePhase>(r.up_to(static_cast<std::uint8_t>(EscapePhase::parameters)));
  s.group_char = r.byte();
  s.group_letter = r.byte();
  s.data_follows = r.flag();
  s.value.stage = static_cast<ParameterValue::Stage>(
      r.up_to(static_cast<std::uint8_t>(ParameterValue::Stage::done)));
  s.value.negative = r.flag();
  s.value.magnitude = r.get16();
  // The sixteen bits may decode to a negative number, so both ends of the range are tested.
  r.check(s.value.magnitude >= 0 && s.value.magnitude <= kRawCountLimit);
  s.raw_count = r.get16();
  s.just_ended = r.flag();
  s.split_pending = r.flag();
  s.pending_length = r.up_to(kPendingLimit);
  r.get(s.pending);
  s.marker_open = r.flag();
  s.digit_seen = r.flag();
  s.letter_seen = r.flag();
  s.command = r.byte();
  s.marker_length = r.up_to(kMarkerTextLimit);
  s.digit_count = r.up_to(kMarkerDigitLimit);
  r.get(s.marker_text);
  r.get(s.digits);
  // The collector adds to the marker text only while that leaves room: its length follows
  // from what it has taken.
  if (s.marker_open) {
    // One for the opening bar, one for a letter if seen, and the digits: after |12 that is 1 + 0 +
    // 2 = 3.
    r.check(s.marker_length == 1 + (s.letter_seen ? 1 : 0) + s.digit_count);
  } else {
    r.check(s.marker_length == 0 && s.digit_count == 0 && !s.letter_seen && !s.digit_seen);
  }
  if (!r.ok()) return std::nullopt;
  return s;
}

// Appends the low byte first: 123456 is 0x0001E240 and becomes 40 E2 01 00.
void put32(std::vector<std::uint8_t>& to, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    to.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Reads four bytes without a check of its own; decode() makes sure of the size first.
std::uint32_t get32(std::span<const std::uint8_t> from) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{from[i]} << (8 * i);
  return value;
}

}  // namespace

// Fields that the kind does not carry are left out, so a pid or state set on such a message is
// lost.
Frame encode(const Message& message) {
  Frame frame{static_cast<std::uint8_t>(message.kind), {}};
  std::vector<std::uint8_t>& p = frame.payload;
  switch (message.kind) {
    case Kind::waiting:
      put32(p, message.pid);
      break;
    case Kind::give_back:
    case Kind::state:
      put_state(p, message.state);
      break;
    case Kind::status:
    case Kind::switch_on:
    case Kind::switch_off:
    case Kind::lend:
    case Kind::on:
    case Kind::done:
    case Kind::off:
    case Kind::refused:
      break;
  }
  return frame;
}

std::optional<Message> decode(const Frame& frame) {
  Message message;
  // Kind has a fixed underlying type, so any byte may be cast to it. One that names no kind
  // matches no case and reaches the final return.
  message.kind = static_cast<Kind>(frame.type);
  std::span<const std::uint8_t> p(frame.payload);
  auto sized = [&p](std::size_t size) { return p.size() == size; };
  switch (message.kind) {
    case Kind::waiting:
      if (!sized(4)) return std::nullopt;
      message.pid = get32(p);
      return message;
    case Kind::give_back:
    case Kind::state: {
      std::optional<FilterState> state = get_state(p);
      if (!state) return std::nullopt;
      message.state = *state;
      return message;
    }
    case Kind::status:
    case Kind::switch_on:
    case Kind::switch_off:
    case Kind::lend:
    case Kind::on:
    case Kind::done:
    case Kind::off:
    case Kind::refused:
      if (!sized(0)) return std::nullopt;
      return message;
  }
  return std::nullopt;
}

}  // namespace printfilter::resident
