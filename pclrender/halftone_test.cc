/*
 * Checks the dither's table by itself, then a whole sheet made into dots. The sheet is drawn twice
 * by one renderer, once as brightness on white paper and once as ink, and halftone() turns the ink
 * into one-bit dots that ink_at() reads. Solid areas must agree pixel by pixel, while shades are
 * compared by their share of black dots.
 */
#include "pclrender/halftone.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>

#include "pclrender/cairo_renderer.h"

namespace pclrender {
namespace {

TEST(Halftone, EachThresholdOnceInEverySquareOfTheDither) {
  // The squares start at x 3 and at y 0 or 5, off the table's own corner. 256 different values
  // from 0 to 255 mean that none is missing or repeated.
  for (int top : {0, 5}) {
    std::set<int> seen;
    for (int y = top; y < top + 16; ++y) {
      for (int x = 3; x < 3 + 16; ++x) seen.insert(halftone_threshold(x, y));
    }
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 255);
  }
}

bool ink_at(cairo_surface_t* a1, int x, int y) {
  const unsigned char* data = cairo_image_surface_get_data(a1);
  std::uint32_t word;
  std::memcpy(&word, data + y * cairo_image_surface_get_stride(a1) + (x / 32) * 4, 4);
  // The same bit order that halftone() writes: on a little-endian machine pixel 33 is bit 1 of the
  // second word.
  int bit = std::endian::native == std::endian::little ? x % 32 : 31 - x % 32;
  return (word >> bit) & 1;
}

// A sheet drawn as one picture of ink holds the ink that its PNG shows: black where the PNG is
// black, paper where it is white, and shades as dots of as much ink.
TEST(Halftone, APictureOfTheSheetHoldsItsInk) {
  Page page;
  page.width = page.height = 200;
  page.printable = {5, 5, 190, 190};
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->width = 16;
  bitmap->height = 2;
  bitmap->stride = 2;
  bitmap->bits = {0xF0, 0x0F, 0xAA, 0x55};
  page.images.push_back({10, 10, 3, bitmap});
  page.rules.push_back({60, 10, 60, 40, 1});
  page.rules.push_back({70, 20, 20.5f, 10.25f, 0});  // white over black
  page.rules.push_back({10, 60, 80, 80, 0.25f});
  page.rules.push_back({100, 60, 80, 80, 0.5f});
  page.rules.push_back({0, 150, 300, 10, 1});  // past the printable area
  page.fonts.push_back(FontStyle{});
  for (char32_t c : {U'H', U'@', U'W'}) {
    // The x is worked out before the character is added, so the three stand at 20, 50 and 80.
    page.text.push_back({20 + 30 * static_cast<float>(page.text.size()), 190, 0, c});
  }
  constexpr double kScale = 2;
  constexpr int kSide = 400;

  CairoRenderer renderer = CairoRenderer::png("unused-%d.png", 600);
  cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_A8, kSide, kSide);
  cairo_t* cr = cairo_create(png);
  // Brightness starts from white, alpha 255; the ink surface below is left unpainted, as a new one
  // is clear and so holds no ink.
  cairo_paint(cr);
  renderer.draw(cr, page, kScale, Surface::paper_alpha);
  cairo_destroy(cr);
  cairo_surface_flush(png);
  cairo_surface_t* ink = cairo_image_surface_create(CAIRO_FORMAT_A8, kSide, kSide);
  cr = cairo_create(ink);
  renderer.draw(cr, page, kScale, Surface::ink_alpha);
  cairo_destroy(cr);
  cairo_surface_t* picture = halftone(ink);
  cairo_surface_destroy(ink);
  ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS);

  const unsigned char* paper = cairo_image_surface_get_data(png);
  int stride = cairo_image_surface_get_stride(png);
  auto brightness = [&](int x, int y) { return paper[y * stride + x]; };
  // Pixels whose neighbours are all as black, or all as white: no edge of a mark.
  long wrong = 0;
  long black = 0;
  // The outermost pixels are left out so that the 3 by 3 neighbourhood stays inside the sheet.
  for (int y = 1; y < kSide - 1; ++y) {
    for (int x = 1; x < kSide - 1; ++x) {
      int b = brightness(x, y);
      if (b != 0 && b != 255) continue;
      bool inside = true;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) inside = inside && brightness(x + dx, y + dy) == b;
      }
      if (inside && ink_at(picture, x, y) != (b == 0)) ++wrong;
      // The last rule ends at 160, so below 165 the black comes from the text. It shows that the
      // comparison did not pass on blank paper.
      black += inside && b == 0 && y > 165 * kScale;  // below the last rule
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(black, 500);  // the text's strokes
  struct Shade {
    int left;
    double black;
  };
  for (Shade shade : {Shade{10, 0.25}, Shade{100, 0.5}}) {
    SCOPED_TRACE(shade.black);
    long dots = 0;
    int x0 = static_cast<int>((shade.left + 8) * kScale);
    int y0 = static_cast<int>(68 * kScale);
    // 128 pixels are eight dither squares each way, so the share does not depend on where the
    // count starts. It begins 8 units inside the shade, clear of its edges.
    for (int y = y0; y < y0 + 128; ++y) {
      for (int x = x0; x < x0 + 128; ++x) dots += ink_at(picture, x, y);
    }
    EXPECT_NEAR(static_cast<double>(dots) / (128 * 128), shade.black, 0.01);
  }
  cairo_surface_destroy(picture);
  cairo_surface_destroy(png);
}

}  // namespace
}  // namespace pclrender
