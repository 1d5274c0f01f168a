// Random bytes through the filter: nothing may overrun, filter_bytes must agree with filter_char,
// and after any prefix the data bytes that a "W" announces must reach the printer as they came.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "printfilter/filter.h"
#include "printfilter/filter_bulk.h"

using printfilter::FilterState;
using printfilter::PrinterOutput;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void check_limits(const FilterState& s) {
  check(s.pending_length <= printfilter::kPendingLimit);
  check(s.marker_length <= printfilter::kMarkerTextLimit);
  check(s.digit_count <= printfilter::kMarkerDigitLimit);
  check(s.move_back_length >= 1 && s.move_back_length <= 2);
}

// Brings the filter to where an ESC starts a sequence of its own: no data, marker or sequence
// in progress. Neither byte is lost on the way; both just end what was open.
void settle(FilterState& s, PrinterOutput& out) {
  for (int guard = 0; guard < 40000; ++guard) {
    if (s.raw_count > 0) {
      printfilter::filter_char(s, 'x', out);
    } else if (s.marker_open) {
      printfilter::filter_char(s, ' ', out);
    } else if (s.escape_open) {
      printfilter::filter_char(s, '\n', out);
    } else {
      return;
    }
  }
  check(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two bytes give the data count, the next `count` bytes are the data, the rest is the prefix.
  if (size < 2) return 0;
  std::size_t count = ((std::size_t{data[0]} << 8) | data[1]) % 4096;
  data += 2;
  size -= 2;
  std::size_t payload_size = count < size ? count : size;
  const uint8_t* payload = data;
  const uint8_t* prefix = data + payload_size;
  std::size_t prefix_size = size - payload_size;

  // Byte by byte and in bulk, the prefix must give the same bytes and the same state.
  FilterState state;
  printfilter::reset_filter(state);
  PrinterOutput out;
  for (std::size_t i = 0; i < prefix_size; ++i) {
    printfilter::filter_char(state, prefix[i], out);
    check_limits(state);
  }
  FilterState bulk_state;
  PrinterOutput bulk_out;
  printfilter::filter_bytes(bulk_state, {prefix, prefix_size}, bulk_out);
  check(bulk_state == state);
  check(bulk_out.size() == out.size() &&
        (out.size() == 0 ||
         std::memcmp(bulk_out.bytes().data(), out.bytes().data(), out.size()) == 0));
  settle(state, out);

  out.clear();
  std::string announce = "\033*b" + std::to_string(payload_size) + "W";
  for (char c : announce) printfilter::filter_char(state, static_cast<uint8_t>(c), out);
  for (std::size_t i = 0; i < payload_size; ++i) printfilter::filter_char(state, payload[i], out);
  check(out.size() == announce.size() + payload_size);
  check(std::memcmp(out.bytes().data(), announce.data(), announce.size()) == 0);
  check(payload_size == 0 ||
        std::memcmp(out.bytes().data() + announce.size(), payload, payload_size) == 0);
  check(state.raw_count == 0);
  return 0;
}
