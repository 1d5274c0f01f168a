#include "twoup/utf8.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cstring>

namespace twoup {
namespace {

// What a lead byte begins: how many continuation bytes follow, the range of the first of them,
// and the bits of the code point that the lead byte holds. 0 continuation bytes and an empty
// range for a byte that begins no sequence (80h to C1h, F5h to FFh).
struct Lead {
  int continuations;
  unsigned char low;
  unsigned char high;
  char32_t bits;
};

constexpr Lead lead_of(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return {1, 0x80, 0xBF, c & 0x1Fu};
  if (c == 0xE0) return {2, 0xA0, 0xBF, 0};
  if (c == 0xED) return {2, 0x80, 0x9F, 0xD};
  if (c >= 0xE1 && c <= 0xEF) return {2, 0x80, 0xBF, c & 0x0Fu};
  if (c == 0xF0) return {3, 0x90, 0xBF, 0};
  if (c == 0xF4) return {3, 0x80, 0x8F, 4};
  if (c >= 0xF1 && c <= 0xF3) return {3, 0x80, 0xBF, c & 0x07u};
  return {0, 1, 0, 0};
}

constexpr std::uint64_t kHighBits = 0x8080808080808080;

}  // namespace

const unsigned char* skip_ascii(const unsigned char* in, const unsigned char* end) {
  // Most text is ASCII: pass it 32 bytes at a time, then 8.
#ifdef __SSE2__
  while (end - in >= 32) {
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(low)) |
                       static_cast<unsigned>(_mm_movemask_epi8(high)) << 16;
    if (found != 0) return in + __builtin_ctz(found);
    in += 32;
  }
#endif
  std::uint64_t word;
  while (end - in >= 8 && (std::memcpy(&word, in, 8), (word & kHighBits) == 0)) in += 8;
  while (in < end && *in < 0x80) ++in;
  return in;
}

Utf8Char decode_utf8(std::span<const unsigned char> bytes) {
  unsigned char first = bytes[0];
  if (first < 0x80) return {first, 1};
  Lead lead = lead_of(first);
  if (lead.continuations == 0) return {kNotUtf8, 1};
  char32_t code_point = lead.bits;
  unsigned char low = lead.low;
  unsigned char high = lead.high;
  for (int i = 1; i <= lead.continuations; ++i) {
    if (static_cast<std::size_t>(i) == bytes.size()) return {kNotUtf8, 0};
    unsigned char c = bytes[static_cast<std::size_t>(i)];
    if (c < low || c > high) return {kNotUtf8, static_cast<std::size_t>(i)};
    code_point = code_point << 6 | (c & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  return {code_point, static_cast<std::size_t>(lead.continuations) + 1};
}

bool Utf8Check::feed(std::span<const unsigned char> bytes) {
  const unsigned char* in = bytes.data();
  const unsigned char* const end = in + bytes.size();
  while (valid_ && in < end) {
    if (remaining_ == 0) {
      in = skip_ascii(in, end);
      if (in == end) break;
      Lead lead = lead_of(*in++);
      beyond_ascii_ = true;
      remaining_ = lead.continuations;
      low_ = lead.low;
      high_ = lead.high;
      valid_ = remaining_ > 0;
      continue;
    }
    unsigned char c = *in++;
    valid_ = c >= low_ && c <= high_;
    --remaining_;
    low_ = 0x80;
    high_ = 0xBF;
  }
  return valid_;
}

}  // namespace twoup
