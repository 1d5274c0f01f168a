#include "pclrender/font_library.h"

#include <gtest/gtest.h>

#include "pclrender/cairo_renderer.h"

namespace pclrender {
namespace {

// The first and last rows with ink of one character drawn alone at 300 dpi; {-1, -1} for none.
std::pair<int, int> ink_rows(const FontStyle& style, char32_t code, float baseline) {
  Page page;
  page.width = 100;
  page.height = 200;
  page.printable = {0, 0, 100, 200};
  page.fonts.push_back(style);
  page.text.push_back({10, baseline, 0, code});
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 100, 200);
  cairo_t* cr = cairo_create(surface);
  CairoRenderer renderer = CairoRenderer::png("unused-%d.png", 300);
  renderer.draw(cr, page, 1, Surface::colour);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  std::pair<int, int> rows{-1, -1};
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 100; ++x) {
      if (data[y * stride + x] > 127) {
        if (rows.first < 0) rows.first = y;
        rows.second = y;
        break;
      }
    }
  }
  cairo_surface_destroy(surface);
  return rows;
}

// Glyphs stay within their cell's rows: three quarters of the font's height above the
// baseline, one quarter below, so that a listing's underscores stay off the next line.
TEST(FontLibrary, GlyphsStayWithinTheirCellsRows) {
  struct Case {
    const char* name;
    FontStyle style;
    double line;  // dots from one baseline to the next
  };
  const Case cases[] = {
      {"Line Printer at twoup's 5.14/48 inch",
       {Typeface::line_printer, false, false, 8.5 * 300 / 72, 18},
       300 * 5.14 / 48},
      {"Courier 10 at 6 lines per inch", {Typeface::courier, false, false, 50, 30}, 50},
      {"Courier 12 at 8 lines per inch, bold",
       {Typeface::courier, false, true, 300.0 / 72 * 10, 25},
       37.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float baseline = 80;
    double above = baseline - c.style.height * 3 / 4;
    double below = baseline + c.style.height / 4;
    for (char32_t code : U"_gy|") {
      if (code == 0) continue;
      SCOPED_TRACE(static_cast<char>(code));
      std::pair<int, int> rows = ink_rows(c.style, code, baseline);
      ASSERT_GE(rows.first, 0);  // drawn
      EXPECT_GE(rows.first, above - 1);
      EXPECT_LE(rows.second, below + 1);
      EXPECT_GT(rows.second, baseline + 1);  // reaching below the baseline
    }
    // The underscore ends above a capital beneath it on the next line.
    std::pair<int, int> underscore = ink_rows(c.style, U'_', baseline);
    std::pair<int, int> capital = ink_rows(c.style, U'E', baseline + static_cast<float>(c.line));
    EXPECT_LT(underscore.second, capital.first);
  }
}

}  // namespace
}  // namespace pclrender
