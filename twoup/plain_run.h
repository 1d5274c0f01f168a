#pragma once

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cstddef>
#include <cstdint>

namespace twoup {

// Whether bytes beyond ASCII are printed as they are, or need looking at: in a file that may
// turn out to be UTF-8, or is.
enum class HighBytes { plain, stop };
// Whether DEL is printed as it is, or needs looking at: where control characters are shown as
// stand-ins, it has one.
enum class DeleteByte { plain, stop };

inline constexpr unsigned char kDelete = 0x7F;

// Bytes that may need more than being printed in the next column: control bytes, in UTF-8 every
// byte beyond ASCII, and DEL where it stops.
constexpr bool is_candidate(unsigned char c, HighBytes high, DeleteByte del = DeleteByte::plain) {
  return c < 0x20 || (high == HighBytes::stop && c >= 0x80) ||
         (del == DeleteByte::stop && c == kDelete);
}

// The bytes that copy_plain_run may read and write at a time; it may write that many past the
// end of the run it returns, so `out` needs that much room beyond `limit`.
inline constexpr std::size_t kRunWindow = 64;

// Copies bytes from [in, end) to `out` up to the first candidate, at most `limit` of them;
// returns how many. A byte at a time: the reference the faster copy is checked against, and
// its tail.
template <HighBytes high, DeleteByte del = DeleteByte::plain>
[[gnu::always_inline]] inline std::size_t copy_plain_run_bytewise(const unsigned char* in,
                                                                  const unsigned char* end,
                                                                  std::size_t limit,
                                                                  unsigned char* out) {
  std::size_t run = 0;
  while (run < limit && in + run < end && !is_candidate(in[run], high, del)) {
    out[run] = in[run];
    ++run;
  }
  return run;
}

#ifdef __SSE2__
// The same, a window of 64 bytes at a time while the input has one, each window written whole.
template <HighBytes high, DeleteByte del = DeleteByte::plain>
[[gnu::always_inline]] inline std::size_t copy_plain_run_sse2(const unsigned char* in,
                                                              const unsigned char* end,
                                                              std::size_t limit,
                                                              unsigned char* out) {
  std::size_t run = 0;
  // The candidates are the control bytes, 00h to 1Fh; where bytes beyond ASCII stop the run
  // too, 80h to FFh as well: the bytes below 20h taken as signed.
  const __m128i last_control = _mm_set1_epi8(0x1F);
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i delete_byte = _mm_set1_epi8(static_cast<char>(kDelete));
  while (static_cast<std::size_t>(end - in) - run >= kRunWindow) {
    std::uint64_t stops = 0;
    for (std::size_t at = 0; at < kRunWindow; at += 16) {
      __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + run + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + run + at), block);
      __m128i candidates;
      if constexpr (high == HighBytes::stop) {
        candidates = _mm_cmplt_epi8(block, space);
      } else {
        candidates = _mm_cmpeq_epi8(_mm_min_epu8(block, last_control), block);
      }
      if constexpr (del == DeleteByte::stop) {
        candidates = _mm_or_si128(candidates, _mm_cmpeq_epi8(block, delete_byte));
      }
      stops |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(candidates)))
               << at;
    }
    if (limit - run < kRunWindow) stops |= std::uint64_t{1} << (limit - run);
    if (stops) return run + static_cast<std::size_t>(__builtin_ctzll(stops));
    run += kRunWindow;
  }
  return run + copy_plain_run_bytewise<high, del>(in + run, end, limit - run, out + run);
}
#endif

// The fastest of the above that this build has. Kept inline in the layout loop, where a call
// for each run costs more than the run: most runs take one window.
template <HighBytes high, DeleteByte del = DeleteByte::plain>
[[gnu::always_inline]] inline std::size_t copy_plain_run(const unsigned char* in,
                                                         const unsigned char* end,
                                                         std::size_t limit, unsigned char* out) {
#ifdef __SSE2__
  return copy_plain_run_sse2<high, del>(in, end, limit, out);
#else
  return copy_plain_run_bytewise<high, del>(in, end, limit, out);
#endif
}

}  // namespace twoup
