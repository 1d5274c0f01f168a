// Carry-less multiply folding for the augmented register. Compiled for every x86-64; the
// instructions are enabled per function and the caller checks the CPU first.
#include "crccheck/crc16.h"
#include "crccheck/gf2_poly.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace crccheck {

bool clmul_available() {
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
}

namespace {

// Constants to move a 128-bit block D bits further along: its high half by x^(D+64), its low half
// by x^D, both reduced mod P so each product stays within 80 bits.
struct FoldConstant {
  std::uint64_t high;
  std::uint64_t low;
};

constexpr FoldConstant fold_by(unsigned distance) {
  return {x_pow_mod(distance + 64), x_pow_mod(distance)};
}

constexpr FoldConstant kFold512 = fold_by(512);
constexpr FoldConstant kFold384 = fold_by(384);
constexpr FoldConstant kFold256 = fold_by(256);
constexpr FoldConstant kFold128 = fold_by(128);
constexpr std::uint16_t kX128 = x_pow_mod(128);

#define CLMUL_TARGET __attribute__((target("pclmul,ssse3")))

CLMUL_TARGET inline __m128i constant(FoldConstant k) {
  return _mm_set_epi64x(static_cast<long long>(k.high), static_cast<long long>(k.low));
}

// Loads 16 bytes so that the first byte's top bit is bit 127: the block as a polynomial.
CLMUL_TARGET inline __m128i load_block(const std::uint8_t* p) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

CLMUL_TARGET inline __m128i fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00));
}

}  // namespace

CLMUL_TARGET std::uint16_t add_to_crc_clmul(std::uint16_t reg,
                                            std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  if (n < 64) return add_to_crc_slice16(reg, bytes);

  // Four lanes over 64-byte strides; the register precedes the data, so it weighs x^128 more
  // than the first block's lowest bits.
  __m128i x0 = _mm_xor_si128(load_block(p), _mm_cvtsi32_si128(mul_mod(reg, kX128)));
  __m128i x1 = load_block(p + 16);
  __m128i x2 = load_block(p + 32);
  __m128i x3 = load_block(p + 48);
  p += 64;
  n -= 64;

  const __m128i k512 = constant(kFold512);
  while (n >= 64) {
    x0 = _mm_xor_si128(fold(x0, k512), load_block(p));
    x1 = _mm_xor_si128(fold(x1, k512), load_block(p + 16));
    x2 = _mm_xor_si128(fold(x2, k512), load_block(p + 32));
    x3 = _mm_xor_si128(fold(x3, k512), load_block(p + 48));
    p += 64;
    n -= 64;
  }

  __m128i x =
      _mm_xor_si128(_mm_xor_si128(fold(x0, constant(kFold384)), fold(x1, constant(kFold256))),
                    _mm_xor_si128(fold(x2, constant(kFold128)), x3));
  const __m128i k128 = constant(kFold128);
  while (n >= 16) {
    x = _mm_xor_si128(fold(x, k128), load_block(p));
    p += 16;
    n -= 16;
  }

  // The folded block, as 16 message bytes from an empty register, is congruent to all so far.
  alignas(16) std::uint8_t last[16];
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  _mm_store_si128(reinterpret_cast<__m128i*>(last), _mm_shuffle_epi8(x, reverse));
  const std::uint16_t folded = add_to_crc_slice16(0, last);
  return add_to_crc_slice16(folded, {p, n});
}

}  // namespace crccheck

#else

namespace crccheck {

bool clmul_available() { return false; }

std::uint16_t add_to_crc_clmul(std::uint16_t reg, std::span<const std::uint8_t> bytes) {
  return add_to_crc_slice16(reg, bytes);
}

}  // namespace crccheck

#endif
