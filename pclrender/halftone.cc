/*
 * Turns grey ink into black dots by comparing each pixel with a threshold that repeats every 16
 * pixels both ways. The table of thresholds is built at compile time, and halftone() and
 * halftone_threshold() share it, so a caller can work out which pixels a shade blackens. The dots
 * are gathered in 32-bit words in cairo's own bit order.
 */
#include "pclrender/halftone.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pclrender {
namespace {

constexpr int kSide = 16;

// A Bayer matrix: the bits of x ^ y and of y interleaved, in reverse order.
constexpr std::array<std::array<std::uint8_t, kSide>, kSide> kThresholds = [] {
  std::array<std::array<std::uint8_t, kSide>, kSide> m{};
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      int v = x ^ y;
      int t = 0;
      // The lowest bits of x and y end up highest, so neighbours get thresholds far apart: (0, 0)
      // is 0, (1, 0) is 128, (0, 1) is 192 and (1, 1) is 64.
      for (int bit = 0; bit < 4; ++bit) t = t << 2 | ((v >> bit) & 1) << 1 | ((y >> bit) & 1);
      m[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(t);
    }
  }
  return m;
}();

}  // namespace

// Neither x nor y may be negative: the remainder would be too, and would index outside the table.
int halftone_threshold(int x, int y) {
  return kThresholds[static_cast<std::size_t>(y % kSide)][static_cast<std::size_t>(x % kSide)];
}

cairo_surface_t* halftone(cairo_surface_t* ink) {
  cairo_surface_flush(ink);
  int width = cairo_image_surface_get_width(ink);
  int height = cairo_image_surface_get_height(ink);
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_A1, width, height);
  if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) return picture;
  cairo_surface_flush(picture);
  const unsigned char* in = cairo_image_surface_get_data(ink);
  int in_stride = cairo_image_surface_get_stride(ink);
  unsigned char* out = cairo_image_surface_get_data(picture);
  int out_stride = cairo_image_surface_get_stride(picture);
  // Cairo's A1 is words of 32 pixels, the first in the low bit on a little-endian machine.
  constexpr bool kLowBitFirst = std::endian::native == std::endian::little;
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = in + static_cast<std::ptrdiff_t>(y) * in_stride;
    const auto& thresholds = kThresholds[static_cast<std::size_t>(y % kSide)];
    unsigned char* line = out + static_cast<std::ptrdiff_t>(y) * out_stride;
    for (int x0 = 0; x0 < width; x0 += 32) {
      std::uint32_t word = 0;
      for (int x = x0; x < width && x < x0 + 32; ++x) {
        unsigned level = row[x];
        // Level 64 scales to 64 and passes thresholds 0 to 63, which is 64 pixels in 256, a
        // quarter.
        bool black = level == 255 ||
                     (level != 0 &&
                      (level * 256 + 127) / 255 > thresholds[static_cast<std::size_t>(x % kSide)]);
        if (black) word |= 1u << (kLowBitFirst ? x - x0 : 31 - (x - x0));
      }
      // Bits past the width stay 0, which is paper.
      std::memcpy(line + (x0 / 32) * 4, &word, sizeof word);
    }
  }
  cairo_surface_mark_dirty(picture);
  return picture;
}

}  // namespace pclrender
