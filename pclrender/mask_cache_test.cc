/*
 * Checks which bitmaps share a surface, what trim() leaves behind, and that bits land on the right
 * pixels. The first two tests watch surface pointers and the entry count; the last one paints
 * through a surface and reads the result back as text.
 */
#include "pclrender/mask_cache.h"

#include <gtest/gtest.h>

#include <memory>

namespace pclrender {
namespace {

std::shared_ptr<const Bitmap> bitmap(int width, std::vector<unsigned char> bits) {
  auto b = std::make_shared<Bitmap>();
  b->width = width;
  b->stride = (width + 7) / 8;
  // The height follows from the bytes: four of them make two rows at width 12, where the stride is
  // 2, but one row at width 32.
  b->height = static_cast<int>(bits.size()) / b->stride;
  b->bits = std::move(bits);
  return b;
}

TEST(MaskCache, OneSurfaceForTheSamePixelsOnly) {
  MaskCache cache;
  auto first = bitmap(12, {0xF0, 0x10, 0x0F, 0x20});
  cairo_surface_t* surface = cache.mask(first);
  ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
  struct Case {
    const char* what;
    std::shared_ptr<const Bitmap> other;
    bool same;
  };
  const Case cases[] = {
      {"the same bitmap", first, true},
      {"another with its pixels", bitmap(12, {0xF0, 0x10, 0x0F, 0x20}), true},
      {"one pixel changed", bitmap(12, {0xF0, 0x10, 0x0F, 0x30}), false},
      {"its bytes at another width", bitmap(11, {0xF0, 0x10, 0x0F, 0x20}), false},
      {"its bytes in one row", bitmap(32, {0xF0, 0x10, 0x0F, 0x20}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cache.mask(c.other) == surface, c.same);
  }
  cache.trim();
  EXPECT_EQ(cache.mask(bitmap(12, {0xF0, 0x10, 0x0F, 0x20})), surface);  // kept past the sheet
}

// Each entry counts 200 bytes of bitmap and 200 of surface, 25 rows of 8 bytes, plus its
// bookkeeping. Two come to more than 800, over the budget of 600.
TEST(MaskCache, KeepsNoMoreThanItsBudgetPastASheet) {
  MaskCache cache(600);
  for (int i = 0; i < 4; ++i) {
    cairo_surface_t* surface =
        cache.mask(bitmap(64, std::vector<unsigned char>(200, static_cast<unsigned char>(i))));
    EXPECT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
  }
  EXPECT_EQ(cache.size(), 4u);  // all of a sheet's, until it is written
  cache.trim();
  EXPECT_EQ(cache.size(), 1u);  // the last used: 200 bytes, a surface of as many, and a little
}

// The first pixel is a byte's high bit; cairo's A1 surface holds the same pixels.
TEST(MaskCache, SurfaceHoldsTheBitmapsPixels) {
  MaskCache cache;
  // In the first row 0x80 is pixel 0 and 0x40 in the second byte is pixel 9; in the second row
  // 0x01 is pixel 7 and 0x80 pixel 8.
  cairo_surface_t* surface = cache.mask(bitmap(10, {0x80, 0x40, 0x01, 0x80}));
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_A8, 10, 2);
  cairo_t* cr = cairo_create(image);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_mask_surface(cr, surface, 0, 0);
  cairo_destroy(cr);
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  std::string rows;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 10; ++x) rows += data[y * stride + x] ? '#' : '.';
    rows += '\n';
  }
  EXPECT_EQ(rows, "#........#\n.......##.\n");
  cairo_surface_destroy(image);
}

}  // namespace
}  // namespace pclrender
