/*
 * Compares the one-bit drawing of a sheet with cairo's own, pixel by pixel. The sheet builders
 * each make a page that stresses one kind of mark, such as pictures, thin rules, shades, text or
 * paths. The test draws every page twice with one renderer, through cairo_drawing() as the
 * reference and through draw_one_bit() onto a OneBitPage, and counts the pixels that differ. The
 * resolution of each case sets the scale, so one page exercises several roundings.
 */
#include "pclrender/one_bit_page.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pclrender/cairo_renderer.h"
#include "pclrender/halftone.h"

namespace pclrender {
namespace {

// A picture of stripes and a diagonal, `width` by `height` pixels, so that a pixel out of place
// shows.
std::shared_ptr<const Bitmap> picture(int width, int height, int seed) {
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->width = width;
  bitmap->height = height;
  bitmap->stride = (width + 7) / 8;
  bitmap->bits.assign(static_cast<std::size_t>(bitmap->stride) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The stripes repeat every 5 pixels across, so on their own they would hide a shift of 5;
      // the diagonal and the coarser blocks give it away.
      bool ink = (x * 7 + y * 3 + seed) % 5 < 2 || x == y || (x / 3 + y / 2) % 11 == 0;
      if (ink)
        bitmap->bits[y * bitmap->stride + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
  }
  return bitmap;
}

// The printable area runs from 50 to 550 across and from 50 to 350 down, which leaves a margin on
// every side where marks must be cut off.
Page blank_sheet() {
  Page page;
  page.width = 600;
  page.height = 400;
  page.printable = {50, 50, 500, 300};
  return page;
}

Page raster_sheet(double scale, double x, double y) {
  Page page = blank_sheet();
  // Dividing by the scale keeps the width on the sheet at 180 dots: 360 pixels at a scale of 0.5,
  // 45 at 4.
  page.images.push_back({x, y, scale, picture(static_cast<int>(180 / scale), 61, 1)});
  // Running past the printable area on the right and at the foot.
  page.images.push_back({420 + x, 300 + y, scale, picture(static_cast<int>(300 / scale), 97, 2)});
  return page;
}

Page rules_sheet() {
  Page page = blank_sheet();
  page.images.push_back({100, 100, 1, picture(200, 100, 3)});
  page.rules.push_back({60, 60, 480, 3, 1});
  page.rules.push_back({120, 110, 80, 40, 0});  // paper over the picture
  // Thin rules between pixel boundaries test the rounding of edges. By the rule of pixel_edge(),
  // 200.5 goes down to 200 and 200.9 up to 201, so at a scale of 1 a height of 0.4 still fills one
  // row.
  page.rules.push_back({33.3f, 200.5f, 91.7f, 0.4f, 1});
  page.rules.push_back({200.25f, 250.75f, 0.5f, 60.5f, 1});
  page.rules.push_back({500, 300, 200, 200, 1});  // past the printable area
  page.rules.push_back({300, 150, 0, 40, 1});     // nothing
  return page;
}

// A fill pattern of small rules, as drivers draw shaded boxes of dots.
Page pattern_sheet() {
  Page page = blank_sheet();
  for (int y = 0; y < 300; y += 3) {
    // Every other row starts one dot further right, which staggers the pattern. 100 rows of 100
    // rules make 10000 small boxes, the last rows lying below the printable area.
    for (int x = (y / 3) % 2; x < 400; x += 4) {
      page.rules.push_back({static_cast<float>(60 + x), static_cast<float>(60 + y), 2, 1, 1});
    }
  }
  return page;
}

Page text_sheet() {
  Page page = blank_sheet();
  page.fonts.push_back({});
  page.fonts.push_back({Typeface::line_printer, true, true, 34, 18});
  const std::u32string words = U"Sheet of text, \u00e9t\u00e9 gxy|_ 0123456789";
  // Lines alternate between the two fonts, and the step of 40.3 gives their origins different
  // fractions of a dot. At 30 dots a character, the even lines pass the right edge at index 17: 50
  // + 30 * 17 is 560, beyond 550.
  for (int line = 0; line < 8; ++line) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      auto font = static_cast<std::uint16_t>(line % 2);
      float advance = line % 2 ? 18.0f : 30.0f;
      page.text.push_back({50 + advance * static_cast<float>(i),
                           80 + 40.3f * static_cast<float>(line), font, words[i]});
    }
  }
  // Origins on half pixels, and characters cut by the printable area's edge.
  for (int i = 0; i < 12; ++i) {
    // These origins lie below the printable area's foot at 350, so only what reaches above it can
    // show.
    page.text.push_back({60.5f + 30 * static_cast<float>(i), 360.5f, 0, U'A' + i});
    page.text.push_back(
        {535.5f + 7 * static_cast<float>(i), 60.5f + 20 * static_cast<float>(i), 1, U'W'});
  }
  page.rules.push_back({50, 83, 500, 2, 1});
  page.images.push_back({300, 200, 0.5, picture(300, 200, 4)});
  return page;
}

// Shaded boxes over a picture and under paper, as area fills draw them.
Page shades_sheet() {
  Page page = blank_sheet();
  page.images.push_back({100, 100, 1, picture(200, 100, 5)});
  // The ends of the range matter: ink_level() turns 0.02 into 5, a few scattered dots, and 0.999
  // into 255, which dots() makes solid.
  const float shades[] = {0.02f, 0.1f, 0.25f, 0.3333f, 0.5f, 0.75f, 0.9f, 0.999f};
  for (int i = 0; i < 8; ++i) {
    // The dots are placed from the sheet's corner and not from the box. At a scale of 1 the boxes
    // begin at 60, 115 and 170, which is 12, 3 and 10 within the 16-pixel pattern.
    page.rules.push_back({60.0f + 55 * static_cast<float>(i), 70, 50, 120, shades[i]});
  }
  page.rules.push_back({150, 120, 60, 20, 0});
  page.rules.push_back({33.3f, 250.5f, 401.7f, 33.3f, 0.2f});
  return page;
}

// Text and a picture turned by a print direction, beside upright ones.
Page turned_sheet() {
  Page page = text_sheet();
  for (std::size_t i = 0; i < page.text.size(); i += 3) {
    page.text[i].turns = static_cast<std::uint8_t>(1 + i % 3);
  }
  page.images.push_back({300, 300, 1, picture(120, 40, 6)});
  page.images.back().turns = 1;
  return page;
}

// Vector graphics over shades: a stroke, a grey fill, and a white fill over black.
Page paths_sheet() {
  Page page = shades_sheet();
  auto add = [&page](std::vector<PathPoint> points, PathPaint paint, float black, float width) {
    PathMark path;
    path.points = std::move(points);
    // The count is taken from path.points, since `points` has been moved from by now. One figure
    // spans them all.
    path.figures.push_back({0, static_cast<std::uint32_t>(path.points.size()), true});
    path.paint = paint;
    path.black = black;
    path.width = width;
    path.clip = {0, 0, 600, 400};
    page.paths.push_back(std::move(path));
  };
  add({{40, 40}, {560, 60}, {300, 380}}, PathPaint::stroke, 1, 3.5f);
  add({{80, 200}, {280, 220}, {180, 330}}, PathPaint::fill_nonzero, 0.4f, 1);
  // This box, from 100 to 200 across, overlaps three of the shaded boxes, so paper has to replace
  // dots of several densities.
  add({{100, 75}, {200, 75}, {200, 110}, {100, 110}}, PathPaint::fill_even_odd, 0, 1);
  return page;
}

// The sheet drawn by cairo onto A8 without anti-aliasing, and halftoned.
std::vector<bool> cairo_drawing(CairoRenderer& renderer, const Page& page, double scale, int width,
                                int height) {
  // A new image surface starts out cleared, which is paper here.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(surface);
  renderer.draw(cr, page, scale, Surface::one_bit);
  cairo_destroy(cr);
  cairo_surface_t* dots = halftone(surface);
  cairo_surface_destroy(surface);
  // Cairo may hold back drawing until a flush, so the pixels are read only after it.
  cairo_surface_flush(dots);
  const unsigned char* data = cairo_image_surface_get_data(dots);
  int stride = cairo_image_surface_get_stride(dots);
  std::vector<bool> ink(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t word;
      // A1 pixels are packed in 32-bit words of the machine's own byte order. Pixel 37 is in the
      // word at byte 4 of its row, at bit 5 on a little-endian machine and bit 26 on a big-endian
      // one.
      std::memcpy(&word, data + y * stride + x / 32 * 4, sizeof word);
      int at = std::endian::native == std::endian::little ? x % 32 : 31 - x % 32;
      ink[y * width + x] = (word >> at & 1) != 0;
    }
  }
  cairo_surface_destroy(dots);
  return ink;
}

// The one-bit sheet holds what cairo draws of the sheet without anti-aliasing, halftoned: the
// path that copies rows and fills boxes itself stays honest.
TEST(OneBitPage, SheetsHaveThePixelsCairoDrawsThem) {
  struct Case {
    const char* name;
    Page page;
    double dpi;
  };
  // The resolutions choose the path through draw_bitmap(). A picture pixel one dot wide is 2
  // device pixels at 600 dpi and a third of one at 100, ratios it draws itself. At 144 the ratio
  // is 0.48, and neither that nor its inverse is whole, so it returns false and the picture is
  // left to cairo.
  const Case cases[] = {
      {"raster at its own size", raster_sheet(1, 75, 60), 300},
      {"raster doubled", raster_sheet(1, 75, 60), 600},
      {"raster at a third", raster_sheet(1, 75, 60), 100},
      {"raster at a third, off the grid", raster_sheet(1, 76, 61), 100},
      {"600-dpi raster on half dots", raster_sheet(0.5, 75.5, 60.5), 300},
      {"600-dpi raster at 600", raster_sheet(0.5, 75.5, 60.5), 600},
      {"600-dpi raster at a sixth", raster_sheet(0.5, 75.5, 60.5), 100},
      {"75-dpi raster", raster_sheet(4, 75, 60), 300},
      {"75-dpi raster at 100", raster_sheet(4, 77, 60), 100},
      {"150-dpi raster at 200", raster_sheet(2, 75, 60), 200},
      {"raster at an uneven resolution", raster_sheet(1, 75, 60), 144},
      {"raster at 250", raster_sheet(1, 75, 60), 250},
      {"rules", rules_sheet(), 300},
      {"rules at 100", rules_sheet(), 100},
      {"rules at 600", rules_sheet(), 600},
      {"rules at 72", rules_sheet(), 72},
      {"pattern", pattern_sheet(), 300},
      {"pattern at 150", pattern_sheet(), 150},
      {"shades", shades_sheet(), 300},
      {"shades at 100", shades_sheet(), 100},
      {"shades at 600", shades_sheet(), 600},
      {"text", text_sheet(), 300},
      {"text at 100", text_sheet(), 100},
      {"text at 600", text_sheet(), 600},
      {"paths", paths_sheet(), 300},
      {"turned text and pictures", turned_sheet(), 300},
      {"paths at 100", paths_sheet(), 100},
  };
  // One renderer draws both sides of each comparison, so its settings cannot account for a
  // difference.
  CairoRenderer renderer = CairoRenderer::png("unused-%d.png", 300);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(static_cast<int>(c.dpi)));
    double scale = c.dpi / kDotsPerInch;
    // Rounded and not cut: a scale that binary cannot hold exactly may bring a product just under
    // its whole number, which would lose a row or column.
    int width = static_cast<int>(std::lround(c.page.width * scale));
    int height = static_cast<int>(std::lround(c.page.height * scale));
    std::vector<bool> expected = cairo_drawing(renderer, c.page, scale, width, height);
    OneBitPage sheet(width, height);
    renderer.draw_one_bit(sheet, c.page, scale);
    long wrong = 0;
    long inked = 0;
    int first_x = -1;
    int first_y = -1;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        inked += sheet.ink(x, y);
        if (sheet.ink(x, y) == expected[y * width + x]) continue;
        // Only the first wrong pixel in row order is remembered, to give the failure message a
        // place to look.
        if (wrong++ == 0) first_x = x, first_y = y;
      }
    }
    EXPECT_EQ(wrong, 0) << "first at " << first_x << ", " << first_y;
    // Two blank sheets would agree as well, so a case must also leave some ink.
    EXPECT_GT(inked, 0);
  }
}

}  // namespace
}  // namespace pclrender
