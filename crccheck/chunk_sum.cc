/*
 * Folds any number of full chunks into one chunk-sized XOR sum and reduces that sum to a CRC
 * register change only when asked. Adding chunks and merging sums both go through xor_into, which
 * picks a kernel for the CPU on its first call and keeps it. The costly CRC step thus runs once
 * per apply, however many chunks went in. XOR doesn't depend on order, so chunks may be shared out
 * among several sums and merged in any order.
 */
#include "crccheck/chunk_sum.h"

#include <cstring>

#include "crccheck/crc16.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace crccheck {

namespace {

void xor_portable(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  std::size_t i = 0;
  // Words go through memcpy because neither pointer need be aligned. For n = 20 this takes two
  // words and leaves four bytes to the loop below.
  for (; i + 8 <= n; i += 8) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, dst + i, 8);
    std::memcpy(&b, src + i, 8);
    a ^= b;
    std::memcpy(dst + i, &a, 8);
  }
  for (; i < n; ++i) dst[i] ^= src[i];
}

#if defined(__x86_64__) || defined(__i386__)
// AVX2 is enabled for this function alone, so it may be reached only through the check in
// pick_xor_kernel.
__attribute__((target("avx2"))) void xor_avx2(std::uint8_t* dst, const std::uint8_t* src,
                                              std::size_t n) {
  std::size_t i = 0;
  for (; i + 128 <= n; i += 128) {
    auto* d = reinterpret_cast<__m256i*>(dst + i);
    const auto* s = reinterpret_cast<const __m256i*>(src + i);
    const __m256i a0 = _mm256_xor_si256(_mm256_loadu_si256(d), _mm256_loadu_si256(s));
    const __m256i a1 = _mm256_xor_si256(_mm256_loadu_si256(d + 1), _mm256_loadu_si256(s + 1));
    const __m256i a2 = _mm256_xor_si256(_mm256_loadu_si256(d + 2), _mm256_loadu_si256(s + 2));
    const __m256i a3 = _mm256_xor_si256(_mm256_loadu_si256(d + 3), _mm256_loadu_si256(s + 3));
    _mm256_storeu_si256(d, a0);
    _mm256_storeu_si256(d + 1, a1);
    _mm256_storeu_si256(d + 2, a2);
    _mm256_storeu_si256(d + 3, a3);
  }
  // A full chunk of 32767 bytes is 255 steps of 128, and the 127 bytes left over are done here.
  xor_portable(dst + i, src + i, n - i);
}
#endif

using XorKernel = void (*)(std::uint8_t*, const std::uint8_t*, std::size_t);

XorKernel pick_xor_kernel() {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx2")) return xor_avx2;
#endif
  return xor_portable;
}

}  // namespace

void xor_into(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  static const XorKernel kernel = pick_xor_kernel();
  kernel(dst, src, n);
}

void ChunkSum::add_chunks(std::span<const std::uint8_t> bytes) {
  // A partial chunk at the end would be left out without notice, hence the rule that the size be a
  // multiple of kChunkSize.
  for (std::size_t at = 0; at + kChunkSize <= bytes.size(); at += kChunkSize) {
    xor_into(sum_.data(), bytes.data() + at, kChunkSize);
  }
}

void ChunkSum::merge(const ChunkSum& other) {
  xor_into(sum_.data(), other.sum_.data(), kChunkSize);
}

std::uint16_t ChunkSum::apply(std::uint16_t reg) const {
  // With no chunks added the sum is all zeros, its reduction is 0 and `reg` comes back unchanged.
  return static_cast<std::uint16_t>(reg ^ add_to_crc(0, sum_));
}

}  // namespace crccheck
