#pragma once

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The bytes that RunFinder reads and writes at a time; it may write that many past the end of
// the run it returns, so `out` needs that much room beyond `limit`.
inline constexpr std::size_t kRunWindow = 64;

// Copies bytes from [in, end) to `out` up to the first candidate, at most `limit` of them;
// returns how many. A byte at a time: the reference that RunFinder is checked against.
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

// Runs of plain bytes found a block of 64 input bytes at a time: the candidates of a block are
// looked for once, however many runs it holds (a short line, a tab, a line end). The blocks lie
// every 64 bytes from the start of the input's buffer, which start() names whenever the bytes
// change (the buffer refilled); the block looked at last is kept until then, or until what is
// a candidate changes.
class RunFinder {
 public:
  RunFinder(HighBytes high, DeleteByte del) : high_(high), del_(del) {}

  void set_high(HighBytes high) {
    high_ = high;
    block_ = no_block(base_);
  }
  // The input's buffer begins at `base` now.
  void start(const unsigned char* base) {
    base_ = base;
    block_ = no_block(base);
  }

  // As copy_plain_run_bytewise; with kCopy false, only counts the run and writes nothing.
  template <bool kCopy>
  [[gnu::always_inline]] std::size_t run(const unsigned char* in, const unsigned char* end,
                                         std::size_t limit, unsigned char* out) {
    std::size_t run = 0;
    for (;;) {
      std::uint64_t ahead = 0;
      std::size_t left = 0;
      if (!look_ahead(in, end, ahead, left)) return run + tail<kCopy>(in, end, limit - run, out);
      const std::size_t to_stop = ahead ? static_cast<std::size_t>(__builtin_ctzll(ahead)) : left;
      const std::size_t take = std::min(to_stop, limit - run);
      if constexpr (kCopy) copy(in, end, take, out);
      run += take;
      if (take < to_stop || ahead) return run;
      in += take;
      out += take;
    }
  }

  // The candidates from `in` to the end of its block, a bit a byte from bit 0, and how many
  // bytes that is; false in the input's last bytes, fewer than a block, where run() goes a
  // byte at a time.
  [[gnu::always_inline]] bool look_ahead(const unsigned char* in, const unsigned char* end,
                                         std::uint64_t& ahead, std::size_t& left) {
    // Unsigned: a place before the block is as far from it as one past it.
    auto at = reinterpret_cast<std::uintptr_t>(in) - block_;
    if (at >= kRunWindow) {
      const unsigned char* block =
          base_ + (static_cast<std::size_t>(in - base_) & ~(kRunWindow - 1));
      if (static_cast<std::size_t>(end - block) < kRunWindow) return false;
      block_ = reinterpret_cast<std::uintptr_t>(block);
      candidates_ = candidates_of(block);
      at = reinterpret_cast<std::uintptr_t>(in) - block_;
    }
    ahead = candidates_ >> at;
    left = kRunWindow - at;
    return true;
  }

  // `count` bytes from `in` to `out`: a whole window where the input has one, which `out` has
  // room for.
  [[gnu::always_inline]] static void copy(const unsigned char* in, const unsigned char* end,
                                          std::size_t count, unsigned char* out) {
#ifdef __SSE2__
    if (static_cast<std::size_t>(end - in) >= kRunWindow) {
      const auto* from = reinterpret_cast<const __m128i*>(in);
      auto* to = reinterpret_cast<__m128i*>(out);
      const __m128i a = _mm_loadu_si128(from);
      const __m128i b = _mm_loadu_si128(from + 1);
      const __m128i c = _mm_loadu_si128(from + 2);
      const __m128i d = _mm_loadu_si128(from + 3);
      _mm_storeu_si128(to, a);
      _mm_storeu_si128(to + 1, b);
      _mm_storeu_si128(to + 2, c);
      _mm_storeu_si128(to + 3, d);
      return;
    }
#endif
    static_cast<void>(end);
    std::memcpy(out, in, count);
  }

 private:
  // A bit for each candidate among the 64 bytes at `in`.
  std::uint64_t candidates_of(const unsigned char* in) const {
#ifdef __SSE2__
    const auto* from = reinterpret_cast<const __m128i*>(in);
    const __m128i block[4] = {_mm_loadu_si128(from), _mm_loadu_si128(from + 1),
                              _mm_loadu_si128(from + 2), _mm_loadu_si128(from + 3)};
    // Below 20h taken as signed, 80h to FFh as well; with the top bit flipped first, below 20h
    // alone.
    const bool high_stops = high_ == HighBytes::stop;
    const __m128i flip = high_stops ? _mm_setzero_si128() : _mm_set1_epi8(-0x80);
    const __m128i below = high_stops ? _mm_set1_epi8(0x20) : _mm_set1_epi8(-0x60);
    std::uint64_t found = 0;
    for (int at = 0; at < 4; ++at) {
      found |= bits(_mm_cmplt_epi8(_mm_xor_si128(block[at], flip), below)) << (16 * at);
    }
    if (del_ == DeleteByte::stop) {
      const __m128i delete_byte = _mm_set1_epi8(static_cast<char>(kDelete));
      for (int at = 0; at < 4; ++at) {
        found |= bits(_mm_cmpeq_epi8(block[at], delete_byte)) << (16 * at);
      }
    }
    return found;
#else
    std::uint64_t found = 0;
    for (std::size_t at = 0; at < kRunWindow; ++at) {
      found |= static_cast<std::uint64_t>(is_candidate(in[at], high_, del_)) << at;
    }
    return found;
#endif
  }

#ifdef __SSE2__
  static std::uint64_t bits(__m128i hits) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)));
  }
#endif

  // The last bytes of the input, fewer than a block.
  template <bool kCopy>
  std::size_t tail(const unsigned char* in, const unsigned char* end, std::size_t limit,
                   unsigned char* out) const {
    std::size_t run = 0;
    while (run < limit && in + run < end && !is_candidate(in[run], high_, del_)) {
      if constexpr (kCopy) out[run] = in[run];
      ++run;
    }
    return run;
  }

  HighBytes high_;
  DeleteByte del_;
  const unsigned char* base_ = nullptr;
  // A block's address that every place of the buffer at `base` lies a block or more past.
  static std::uintptr_t no_block(const unsigned char* base) {
    return reinterpret_cast<std::uintptr_t>(base) - kRunWindow;
  }

  std::uintptr_t block_ = no_block(nullptr);  // the address of the block looked at last
  std::uint64_t candidates_ = 0;              // of that block, a bit a byte
};

}  // namespace twoup
