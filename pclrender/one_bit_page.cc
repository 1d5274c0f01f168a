#include "pclrender/one_bit_page.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "pclrender/halftone.h"

namespace pclrender {
namespace {

// The most device pixels a side of a picture's pixel may be, or of one pixel a picture's pixels.
constexpr int kMaxRatio = 64;

// Cairo's edge of a box without anti-aliasing: the coordinate in 24.8 fixed point, rounded to
// the nearest pixel boundary, a half going down.
long long pixel_edge(double coordinate) {
  constexpr double kLimit = 1 << 30;
  auto fixed =
      static_cast<long long>(std::nearbyint(std::clamp(coordinate, -kLimit, kLimit) * 256));
  return (fixed + 127) >> 8;
}

// The first device pixel whose sample, at its centre, falls at or past `edge` in picture pixels
// `scale` device pixels wide from `origin`: a centre exactly on a pixel boundary samples the
// pixel before it, as pixman's nearest filter does.
long long first_sampled(double origin, double edge_offset) {
  return static_cast<long long>(std::floor(origin + edge_offset - 0.5)) + 1;
}

// Source pixel of the sample at device pixel `p`.
int sample(long long p, double origin, double scale) {
  double u = (static_cast<double>(p) + 0.5 - origin) / scale;
  return static_cast<int>(std::ceil(u)) - 1;
}

// Whether `value` is a whole number, to the precision of the arithmetic that gave it.
bool whole(double value) { return std::abs(value - std::round(value)) < 1e-9; }

// Whether the samples of a picture at `origin`, `scale` device pixels a picture pixel, fall
// either exactly on picture pixel boundaries or clear of them by more than cairo's 16.16 fixed
// point can move them.
bool clear_samples(double origin, double scale) {
  constexpr double kMargin = 1.0 / 4096;
  double offset = (0.5 - origin) / (scale >= 1 ? 1 : scale);
  double distance = std::abs(offset - std::round(offset));
  return distance == 0 || distance > kMargin;
}

bool bit(const unsigned char* row, int x) { return (row[x >> 3] >> (7 - (x & 7)) & 1) != 0; }

void put_bit(unsigned char* row, int x, bool ink) {
  auto mask = static_cast<unsigned char>(0x80 >> (x & 7));
  row[x >> 3] = static_cast<unsigned char>(ink ? row[x >> 3] | mask : row[x >> 3] & ~mask);
}

// Puts the bits [begin, end) of a row to those of `pattern`, the bytes of a row of dots: the
// first for even bytes, the second for odd ones.
void set_bits(unsigned char* row, int begin, int end, std::array<unsigned char, 2> pattern) {
  if (begin >= end) return;
  int first = begin >> 3;
  int last = (end - 1) >> 3;
  auto head = static_cast<unsigned char>(0xFF >> (begin & 7));
  auto tail = static_cast<unsigned char>(0xFF << (7 - ((end - 1) & 7)));
  auto apply = [&](int at, unsigned char mask) {
    unsigned char value = pattern[static_cast<std::size_t>(at & 1)];
    row[at] = static_cast<unsigned char>((row[at] & ~mask) | (value & mask));
  };
  if (first == last) {
    apply(first, static_cast<unsigned char>(head & tail));
    return;
  }
  apply(first, head);
  if (pattern[0] == pattern[1]) {
    std::memset(row + first + 1, pattern[0], static_cast<std::size_t>(last - first - 1));
  } else {
    for (int at = first + 1; at < last; ++at) row[at] = pattern[static_cast<std::size_t>(at & 1)];
  }
  apply(last, tail);
}

// The dots of ink `level` along row y, as halftone() makes them.
std::array<unsigned char, 2> dots(int level, int y) {
  if (level <= 0) return {0, 0};
  if (level >= 255) return {0xFF, 0xFF};
  std::array<unsigned char, 2> pattern{};
  for (int x = 0; x < 16; ++x) {
    if ((level * 256 + 127) / 255 > halftone_threshold(x, y)) {
      pattern[static_cast<std::size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
  }
  return pattern;
}

// Ink of `count` source bits from bit `from` added to a row from bit `to`, a byte at a time.
void or_bits(const unsigned char* source, int from, unsigned char* row, int to, int count) {
  while (count > 0 && (to & 7) != 0) {
    if (bit(source, from)) put_bit(row, to, true);
    ++from, ++to, --count;
  }
  const int shift = from & 7;
  const unsigned char* in = source + (from >> 3);
  unsigned char* out = row + (to >> 3);
  for (; count >= 8; count -= 8, from += 8, to += 8) {
    unsigned window = static_cast<unsigned>(in[0]) << 8;
    if (shift != 0) window |= in[1];
    *out++ |= static_cast<unsigned char>(window >> (8 - shift));
    ++in;
  }
  for (; count > 0; ++from, ++to, --count) {
    if (bit(source, from)) put_bit(row, to, true);
  }
}

// Ink of the picture pixels [from, to) of a row, each `scale` device pixels wide from `origin`,
// added to the device pixels [begin, end) of a row.
void widen(const unsigned char* source, int from, int to, unsigned char* row, double origin,
           int scale, int begin, int end) {
  const auto base = static_cast<long long>(origin);
  for (int s = from; s < to;) {
    if (!bit(source, s)) {
      ++s;
      continue;
    }
    int run = s;
    while (run < to && bit(source, run)) ++run;
    auto first = static_cast<int>(std::max<long long>(base + 1LL * s * scale, begin));
    auto last = static_cast<int>(std::min<long long>(base + 1LL * run * scale, end));
    set_bits(row, first, last, {0xFF, 0xFF});
    s = run;
  }
}

}  // namespace

OneBitPage::OneBitPage(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      stride_((static_cast<std::size_t>(width_) + 7) / 8),
      clip_x_{0, width_},
      clip_y_{0, height_},
      bits_(stride_ * static_cast<std::size_t>(height_), 0) {}

OneBitPage::Span OneBitPage::columns(double x0, double x1) const {
  long long begin = std::max<long long>(pixel_edge(x0), clip_x_.begin);
  long long end = std::min<long long>(pixel_edge(x1), clip_x_.end);
  return {static_cast<int>(begin), static_cast<int>(std::max(begin, end))};
}

OneBitPage::Span OneBitPage::rows(double y0, double y1) const {
  long long begin = std::max<long long>(pixel_edge(y0), clip_y_.begin);
  long long end = std::min<long long>(pixel_edge(y1), clip_y_.end);
  return {static_cast<int>(begin), static_cast<int>(std::max(begin, end))};
}

void OneBitPage::clip_to(double x, double y, double width, double height) {
  clip_x_ = columns(x, x + width);
  clip_y_ = rows(y, y + height);
}

void OneBitPage::fill(double x, double y, double width, double height, int ink) {
  if (!(width > 0) || !(height > 0)) return;
  Span across = columns(x, x + width);
  Span down = rows(y, y + height);
  for (int r = down.begin; r < down.end; ++r) {
    set_bits(row(r), across.begin, across.end, dots(ink, r));
  }
}

bool OneBitPage::draw_bitmap(const Bitmap& bitmap, double x, double y, double scale) {
  if (!(scale > 0) || !std::isfinite(x) || !std::isfinite(y)) return false;
  // Samples fall beyond doubt where one picture pixel is a whole number of device pixels, or
  // one device pixel a whole number of picture pixels: then no centre lies within cairo's
  // rounding of a pixel boundary, or lies exactly on one.
  bool enlarged = whole(scale) && scale <= kMaxRatio;
  bool reduced = whole(1 / scale) && 1 / scale <= kMaxRatio;
  if (!enlarged && !reduced) return false;
  if (enlarged) scale = std::round(scale);
  if (reduced) scale = 1 / std::round(1 / scale);
  if (!clear_samples(x, scale) || !clear_samples(y, scale)) return false;

  long long x_begin = std::max<long long>(first_sampled(x, 0), clip_x_.begin);
  long long x_end = std::min<long long>(first_sampled(x, bitmap.width * scale), clip_x_.end);
  long long y_begin = std::max<long long>(first_sampled(y, 0), clip_y_.begin);
  long long y_end = std::min<long long>(first_sampled(y, bitmap.height * scale), clip_y_.end);
  if (x_begin >= x_end || y_begin >= y_end) return true;
  const auto left = static_cast<int>(x_begin);
  const auto count = static_cast<int>(x_end - x_begin);
  const int first_source = sample(x_begin, x, scale);
  // A picture at its own size on whole pixels is its rows shifted into place.
  const bool copied = scale == 1 && whole(x);
  // Enlarged from whole pixels, each run of inked picture pixels is one run of device pixels.
  const bool widened = scale > 1 && whole(x);
  std::vector<int> source_x;
  if (!copied && !widened) {
    source_x.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
      source_x[static_cast<std::size_t>(i)] = sample(left + i, x, scale);
  }
  for (auto r = static_cast<int>(y_begin); r < y_end; ++r) {
    const unsigned char* in =
        bitmap.bits.data() +
        static_cast<std::size_t>(bitmap.stride) * static_cast<std::size_t>(sample(r, y, scale));
    unsigned char* out = row(r);
    if (copied) {
      or_bits(in, first_source, out, left, count);
      continue;
    }
    if (widened) {
      widen(in, first_source, sample(left + count - 1, x, scale) + 1, out, std::round(x),
            static_cast<int>(scale), left, left + count);
      continue;
    }
    for (int i = 0; i < count; ++i) {
      if (bit(in, source_x[static_cast<std::size_t>(i)])) put_bit(out, left + i, true);
    }
  }
  return true;
}

void OneBitPage::add_ink(const unsigned char* band, std::size_t band_stride, int top, int rows) {
  for (int r = 0; r < rows && top + r < height_; ++r) {
    if (top + r < 0) continue;
    const unsigned char* in = band + band_stride * static_cast<std::size_t>(r);
    unsigned char* out = row(top + r);
    int x = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // The high bits of eight pixels gathered into one byte, the first pixel's highest.
      for (; x + 8 <= width_; x += 8) {
        std::uint64_t pixels;
        std::memcpy(&pixels, in + x, sizeof pixels);
        if (pixels == 0) continue;
        std::uint64_t high = (pixels & 0x8080808080808080u) >> 7;
        out[x >> 3] |= static_cast<unsigned char>((high * 0x8040201008040201u) >> 56);
      }
    }
    for (; x < width_; ++x) {
      if (in[x] & 0x80) put_bit(out, x, true);
    }
  }
}

void OneBitPage::add_dithered_ink(const unsigned char* band, std::size_t band_stride, int top,
                                  int rows) {
  for (int r = 0; r < rows && top + r < height_; ++r) {
    if (top + r < 0) continue;
    const unsigned char* in = band + band_stride * static_cast<std::size_t>(r);
    unsigned char* out = row(top + r);
    for (int x = 0; x < width_; ++x) {
      const int level = in[x];
      if (level != 0 && (level * 256 + 127) / 255 > halftone_threshold(x, top + r)) {
        put_bit(out, x, true);
      }
    }
  }
}

// Cairo keeps a colour's alpha in 16 bits, and pixman an A8 pixel's in their high 8.
int ink_level(float black) {
  double alpha = std::clamp(static_cast<double>(black), 0.0, 1.0);
  return static_cast<int>(std::lround(alpha * 65535)) >> 8;
}

}  // namespace pclrender
