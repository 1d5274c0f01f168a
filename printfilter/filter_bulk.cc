#include "printfilter/filter_bulk.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "printfilter/commands.h"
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

// The bytes of the block that end a quiet run, as ends_quiet_run has them.
Marks quiet_run_ends(Block block) {
  Block ends = block == kMarkerBar;
  for (const CodeRange& range : kQuietRunEnds) {
    ends |= static_cast<Block>(block - range.first) <=
            static_cast<std::uint8_t>(range.last - range.first);
  }
  return marks_of(ends);
}

static_assert(!ends_quiet_run('\r') && !ends_quiet_run('\n'));

// Most blocks hold no byte below 20h but line ends, and no bar; only those that do need the
// exact test of quiet_run_ends.
Block may_end_run(Block block) {
  return ((block < 0x20) & (block != '\r') & (block != '\n')) | (block == kMarkerBar);
}

// The bytes that, right after a bar, keep it from passing at once: digits (by class) and the
// marker letters, which make a marker go on, and ESC, which starts a sequence to be followed.
// After any other byte the marker is abandoned, and both bytes go out as they came; "||" goes
// out as it came too.
constexpr std::array<bool, 256> kHoldsBar = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    auto byte = static_cast<std::uint8_t>(c);
    std::uint8_t code = 0;
    table[byte] = is_digit(byte) || marker_command(byte, code) || byte == kEsc;
  }
  return table;
}();

// The end of the run that starts at `at` and goes out unchanged while nothing is in progress and
// bold is off: text, the control bytes that are no command, and bars that the next byte ends at
// once (that byte with them, whatever it is but ESC).
const std::uint8_t* quiet_run_end(const std::uint8_t* at, const std::uint8_t* end) {
  // Where the run ends at `stop`, or nullptr when it goes on at stop + 2.
  auto ends_at = [end](const std::uint8_t* stop) {
    bool passing_bar = *stop == kMarkerBar && end - stop >= 2 && !kHoldsBar[stop[1]];
    return passing_bar ? nullptr : stop;
  };
  if constexpr (std::endian::native == std::endian::little) {
    while (end - at >= 16) {
      Block block = load_block(at);
      if (!marks_of(may_end_run(block)).any()) {
        at += 16;
        // Text goes on so, as most of a listing does: four blocks at a time.
        while (end - at >= 64 &&
               !marks_of(may_end_run(load_block(at)) | may_end_run(load_block(at + 16)) |
                         may_end_run(load_block(at + 32)) | may_end_run(load_block(at + 48)))
                    .any()) {
          at += 64;
        }
        continue;
      }
      std::size_t taken = 0;  // bytes of the block that belong to the run for certain
      for (std::uint32_t stops = quiet_run_ends(block).bits(); stops != 0; stops &= stops - 1) {
        auto stop = static_cast<std::size_t>(std::countr_zero(stops));
        if (stop < taken) continue;  // the byte after a bar that passes, taken with it
        if (ends_at(at + stop)) return at + stop;
        taken = stop + 2;  // which may reach into the next block
      }
      at += std::max<std::size_t>(16, taken);
    }
  }
  while (at < end) {
    if (!ends_quiet_run(*at)) {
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
