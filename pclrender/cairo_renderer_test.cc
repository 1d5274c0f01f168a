#include "pclrender/cairo_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace pclrender {
namespace {

struct Box {
  int left = 1 << 20;
  int top = 1 << 20;
  int right = -1;  // the last inked column
  int bottom = -1;
  long dots = 0;
};

// The ink of a 200-dot sheet drawn at 1 pixel a dot.
Box ink_of(const Page& page) {
  constexpr int kSide = 200;
  CairoRenderer renderer = CairoRenderer::png("unused-%d.png", 300);
  cairo_surface_t* ink = cairo_image_surface_create(CAIRO_FORMAT_A8, kSide, kSide);
  cairo_t* cr = cairo_create(ink);
  renderer.draw(cr, page, 1, Surface::ink_alpha);
  cairo_destroy(cr);
  cairo_surface_flush(ink);
  const unsigned char* data = cairo_image_surface_get_data(ink);
  int stride = cairo_image_surface_get_stride(ink);
  Box box;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      if (data[y * stride + x] < 128) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x);
      box.bottom = std::max(box.bottom, y);
      ++box.dots;
    }
  }
  cairo_surface_destroy(ink);
  return box;
}

Page sheet() {
  Page page;
  page.width = page.height = 200;
  page.printable = {0, 0, 200, 200};
  return page;
}

// A picture of 16 by 4 dots at 100, 100, turned counterclockwise about its top left corner.
TEST(CairoRenderer, PicturesTurnAboutTheirCorner) {
  struct Case {
    int turns;
    Box box;
  };
  const Case cases[] = {
      {0, {100, 100, 115, 103}},
      {1, {100, 84, 103, 99}},
      {2, {84, 96, 99, 99}},
      {3, {96, 100, 99, 115}},
  };
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->width = 16;
  bitmap->height = 4;
  bitmap->stride = 2;
  bitmap->bits.assign(8, 0xFF);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turns);
    Page page = sheet();
    page.images.push_back({100, 100, 1, bitmap, c.turns});
    Box box = ink_of(page);
    EXPECT_EQ(box.left, c.box.left);
    EXPECT_EQ(box.top, c.box.top);
    EXPECT_EQ(box.right, c.box.right);
    EXPECT_EQ(box.bottom, c.box.bottom);
    EXPECT_EQ(box.dots, 64);
  }
}

// A character stands on its baseline from its origin at 100, 100: turned, the baseline runs up
// (1), to the left (2) or down (3), and the character's top faces left, down or right.
TEST(CairoRenderer, TextTurnsAboutItsOrigin) {
  for (std::uint8_t turns = 0; turns < 4; ++turns) {
    SCOPED_TRACE(static_cast<int>(turns));
    Page page = sheet();
    page.fonts.push_back(FontStyle{});
    page.text.push_back({100, 100, 0, U'X', turns});
    Box box = ink_of(page);
    ASSERT_GT(box.dots, 50);
    EXPECT_EQ(box.left >= 99, turns == 0 || turns == 3);
    EXPECT_EQ(box.right <= 100, turns == 1 || turns == 2);
    EXPECT_EQ(box.bottom <= 100, turns == 0 || turns == 1);
    EXPECT_EQ(box.top >= 99, turns == 2 || turns == 3);
  }
}

}  // namespace
}  // namespace pclrender
