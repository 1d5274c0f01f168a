#include "printfilter/filter_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "printfilter/commands.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace printfilter {
namespace {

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

// Where the run ends at `stop`, a byte that ends_quiet_run: there, or, for a bar that passes
// with the byte after it, nullptr (the run goes on at stop + 2).
const std::uint8_t* ends_at(const std::uint8_t* stop, const std::uint8_t* end) {
  bool passing_bar = *stop == kMarkerBar && end - stop >= 2 && !kHoldsBar[stop[1]];
  return passing_bar ? nullptr : stop;
}

// The end of the run from `at`, given the bytes of a block that ends_quiet_run, one bit each from
// the lowest, and the block's size; or nullptr when the run goes on at the returned `next`.
const std::uint8_t* run_end_in_block(const std::uint8_t* at, const std::uint8_t* end,
                                     std::uint64_t stops, std::size_t size,
                                     const std::uint8_t*& next) {
  std::size_t taken = 0;  // bytes of the block that belong to the run for certain
  for (; stops != 0; stops &= stops - 1) {
    auto stop = static_cast<std::size_t>(std::countr_zero(stops));
    if (stop < taken) continue;  // the byte after a bar that passes, taken with it
    if (ends_at(at + stop, end)) return at + stop;
    taken = stop + 2;  // which may reach into the next block
  }
  next = at + std::max(size, taken);
  return nullptr;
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

}  // namespace

const std::uint8_t* quiet_run_end_bytewise(const std::uint8_t* at, const std::uint8_t* end) {
  while (at < end) {
    if (!ends_quiet_run(*at)) {
      ++at;
    } else if (ends_at(at, end)) {
      return at;
    } else {
      at += 2;
    }
  }
  return at;
}

const std::uint8_t* quiet_run_end_blocks(const std::uint8_t* at, const std::uint8_t* end) {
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
      if (const std::uint8_t* stop =
              run_end_in_block(at, end, quiet_run_ends(block).bits(), 16, at)) {
        return stop;
      }
    }
  }
  return quiet_run_end_bytewise(at, end);
}

#if defined(__x86_64__)

namespace {

// A set of bytes by their two halves: bit k of by_low[low] is set when the byte with that low
// half and the k-th high half that has any member is in the set, and by_high[high] has bit k
// for the k-th. A byte is in the set when the two share a bit.
struct HalfTables {
  std::array<std::uint8_t, 16> by_low{};
  std::array<std::uint8_t, 16> by_high{};
};

template <typename Member>
constexpr int high_halves(Member member) {
  int count = 0;
  for (int high = 0; high < 16; ++high) {
    for (int low = 0; low < 16; ++low) {
      if (member(static_cast<std::uint8_t>(high << 4 | low))) {
        ++count;
        break;
      }
    }
  }
  return count;
}

template <typename Member>
constexpr HalfTables half_tables(Member member) {
  HalfTables tables;
  int next_bit = 0;
  for (int high = 0; high < 16; ++high) {
    for (int low = 0; low < 16; ++low) {
      if (!member(static_cast<std::uint8_t>(high << 4 | low))) continue;
      if (tables.by_high[high] == 0) {
        tables.by_high[high] = static_cast<std::uint8_t>(1U << next_bit++);
      }
      tables.by_low[low] |= tables.by_high[high];
    }
  }
  return tables;
}

constexpr auto kEndsRun = [](std::uint8_t c) { return ends_quiet_run(c); };
constexpr auto kHoldsBarByte = [](std::uint8_t c) { return kHoldsBar[c]; };
static_assert(high_halves(kEndsRun) <= 8 && high_halves(kHoldsBarByte) <= 8,
              "one bit for each high half that has a member");
constexpr HalfTables kRunEnds = half_tables(kEndsRun);
constexpr HalfTables kBarHolders = half_tables(kHoldsBarByte);

#define AVX2_TARGET __attribute__((target("avx2")))

struct HalfVectors {
  __m256i by_low;
  __m256i by_high;
};

AVX2_TARGET inline __m256i broadcast(const std::array<std::uint8_t, 16>& table) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
}

AVX2_TARGET inline HalfVectors vectors_of(const HalfTables& tables) {
  return {broadcast(tables.by_low), broadcast(tables.by_high)};
}

AVX2_TARGET inline __m256i load(const std::uint8_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// Non-zero bytes where the block's bytes are in the set.
AVX2_TARGET inline __m256i members(__m256i block, const HalfVectors& set) {
  const __m256i halves = _mm256_set1_epi8(0x0F);
  const __m256i low = _mm256_and_si256(block, halves);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(block, 4), halves);
  return _mm256_and_si256(_mm256_shuffle_epi8(set.by_low, low),
                          _mm256_shuffle_epi8(set.by_high, high));
}

// One bit a byte, the first lowest: the bytes that are not zero.
AVX2_TARGET inline std::uint32_t nonzero_bits(__m256i bytes) {
  return ~static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_setzero_si256())));
}

}  // namespace

bool avx2_available() { return __builtin_cpu_supports("avx2"); }

AVX2_TARGET const std::uint8_t* quiet_run_end_avx2(const std::uint8_t* at,
                                                   const std::uint8_t* end) {
  const HalfVectors run_ends = vectors_of(kRunEnds);
  const HalfVectors bar_holders = vectors_of(kBarHolders);
  const __m256i bar = _mm256_set1_epi8(static_cast<char>(kMarkerBar));
  while (end - at >= 32) {
    // Text goes on, as most of a listing does: 64 bytes at a time.
    while (end - at >= 64) {
      const __m256i ends =
          _mm256_or_si256(members(load(at), run_ends), members(load(at + 32), run_ends));
      if (!_mm256_testz_si256(ends, ends)) break;
      at += 64;
    }
    if (end - at < 32) break;
    const __m256i block = load(at);
    std::uint32_t stops = nonzero_bits(members(block, run_ends));
    if (stops == 0) {
      at += 32;
      continue;
    }
    if (end - at > 32) {
      // The bars that pass with the byte after them, all at once, unless one of them is itself
      // such a byte: then in turn.
      const auto bars =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, bar)));
      const std::uint32_t passing = bars & ~nonzero_bits(members(load(at + 1), bar_holders));
      if (((passing << 1) & passing) == 0) {
        stops &= ~(passing | passing << 1);
        if (stops != 0) return at + std::countr_zero(stops);
        at += 32 + (passing >> 31);
        continue;
      }
    }
    if (const std::uint8_t* stop = run_end_in_block(at, end, stops, 32, at)) return stop;
  }
  return quiet_run_end_bytewise(at, end);
}

#else

bool avx2_available() { return false; }

const std::uint8_t* quiet_run_end_avx2(const std::uint8_t* at, const std::uint8_t* end) {
  return quiet_run_end_blocks(at, end);
}

#endif

const std::uint8_t* quiet_run_end(const std::uint8_t* at, const std::uint8_t* end) {
  using Kernel = const std::uint8_t* (*)(const std::uint8_t*, const std::uint8_t*);
  static const Kernel kernel = avx2_available() ? quiet_run_end_avx2 : quiet_run_end_blocks;
  return kernel(at, end);
}

}  // namespace printfilter
