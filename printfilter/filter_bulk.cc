#include "printfilter/filter_bulk.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "printfilter/commands.h"
#include "printfilter/filter_scan.h"
#include "printfilter/filter_steps.h"

namespace printfilter {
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

}  // namespace

void filter_bytes(FilterState& state, std::span<const std::uint8_t> bytes, PrinterOutput& out) {
  const std::uint8_t* at = bytes.data();
  const std::uint8_t* end = at + bytes.size();
  auto pass = [&](std::size_t count) {
    send_run(out, at, count);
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

}  // namespace printfilter
