/*
 * Checks the chunk sum against the bit-by-bit CRC, and xor_into against a plain byte loop. The
 * first test covers the algebraic property alone, without ChunkSum; the second relies on it for
 * whole sums and merged ones. If both fail, look at the first. The random data comes from fixed
 * seeds, so a failure repeats.
 */
#include "crccheck/chunk_sum.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "crccheck/crc16.h"
#include "crccheck/test_support.h"

namespace crccheck {
namespace {

using testing::random_bytes;

// The property the sum rests on: a full chunk's effect does not depend on the register before it.
TEST(ChunkSum, FullChunkEffectIsIndependentOfRegister) {
  std::mt19937_64 rng(1);
  for (int trial = 0; trial < 4; ++trial) {
    const auto chunk = random_bytes(rng, kChunkSize);
    const auto reg = static_cast<std::uint16_t>(rng());
    EXPECT_EQ(add_to_crc_bitwise(reg, chunk), reg ^ add_to_crc_bitwise(0, chunk));
  }
}

TEST(ChunkSum, MatchesChunkByChunkRegister) {
  std::mt19937_64 rng(2);
  // 0 covers the empty sum, which must leave the register as it was.
  for (const std::size_t chunks : {0, 1, 2, 5}) {
    SCOPED_TRACE(chunks);
    const auto bytes = random_bytes(rng, chunks * kChunkSize);
    const auto start = static_cast<std::uint16_t>(rng());
    std::uint16_t expected = start;
    for (std::size_t i = 0; i < chunks; ++i) {
      expected = add_to_crc_bitwise(expected, std::span(bytes).subspan(i * kChunkSize, kChunkSize));
    }
    ChunkSum sum;
    sum.add_chunks(bytes);
    EXPECT_EQ(sum.apply(start), expected);

    // Split between two sums and merged, as the two readers do.
    ChunkSum first;
    ChunkSum second;
    // Divides before multiplying, so the split falls on a chunk boundary: 5 chunks go as 2 and 3,
    // and a single chunk as 0 and 1.
    const std::size_t half = chunks / 2 * kChunkSize;
    first.add_chunks(std::span(bytes).first(half));
    second.add_chunks(std::span(bytes).subspan(half));
    first.merge(second);
    EXPECT_EQ(first.apply(start), expected);
  }
}

TEST(ChunkSum, XorIntoMatchesBytewiseAtAnyLengthAndAlignment) {
  std::mt19937_64 rng(3);
  const auto source = random_bytes(rng, 5000);
  for (int trial = 0; trial < 300; ++trial) {
    // The largest reach is 3999 + 63 = 4062 bytes, inside both the 4100 of `dst` and the 5000 of
    // `source`.
    const std::size_t n = rng() % 4000;
    const std::size_t from = rng() % 64;
    const std::size_t to = rng() % 64;
    auto dst = random_bytes(rng, 4100);
    auto expected = dst;
    for (std::size_t i = 0; i < n; ++i) expected[to + i] ^= source[from + i];
    xor_into(dst.data() + to, source.data() + from, n);
    // Compares the whole buffer, so a write before `to` or past `to + n` fails as well.
    ASSERT_EQ(dst, expected) << "n " << n << " from " << from << " to " << to;
  }
}

}  // namespace
}  // namespace crccheck
