/*
 * Draws small pages through the renderer, writes each as a PNG into a string, and checks both the
 * header and the pixels that come back. sheet_png() is the writing half, with append() gathering
 * the bytes; brightness() is the reading half, where read_back() hands the same bytes to cairo and
 * a ReadBack keeps the place. ReadBack refers to the string without copying it, so the string must
 * outlive the read.
 */
#include "pclrender/grey_png.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "pclrender/cairo_renderer.h"

namespace pclrender {
namespace {

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

struct ReadBack {
  const std::string& png;
  std::size_t at = 0;
};

cairo_status_t read_back(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<ReadBack*>(closure);
  // The place never passes the end, so the subtraction cannot wrap. A PNG cut short becomes a read
  // error.
  if (r->png.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
  r->png.copy(reinterpret_cast<char*>(data), length, r->at);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// A sheet drawn as the PNG output draws it, 100 by 100 dots at 300 dpi; the PNG's bytes.
std::string sheet_png(const Page& page) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 100, 100);
  cairo_t* cr = cairo_create(surface);
  // Cairo's default source is opaque black, so this sets each alpha to 255, which here means white
  // paper.
  cairo_paint(cr);
  CairoRenderer renderer = CairoRenderer::png("unused-%d.png", 300);
  renderer.draw(cr, page, 1, Surface::paper_alpha);
  cairo_destroy(cr);
  std::string png;
  EXPECT_EQ(write_grey_png(surface, append, &png), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);
  return png;
}

// The brightness of one pixel of a PNG, 0 to 255, as cairo reads it.
int brightness(const std::string& png, int x, int y) {
  ReadBack r{png};
  cairo_surface_t* image = cairo_image_surface_create_from_png_stream(read_back, &r);
  EXPECT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  std::uint32_t pixel;
  std::memcpy(&pixel, data + y * cairo_image_surface_get_stride(image) + x * 4, 4);
  cairo_surface_destroy(image);
  // The low byte is blue, which equals red and green in a grey picture.
  return static_cast<int>(pixel & 0xFF);
}

Page blank_page() {
  Page page;
  page.width = page.height = 100;
  page.printable = {0, 0, 100, 100};
  return page;
}

TEST(GreyPng, BlackAndWhiteSheetsAsOneBitElseGrey) {
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->width = 8;
  bitmap->height = 1;
  bitmap->stride = 1;
  bitmap->bits = {0xF0};
  Page raster = blank_page();
  raster.images.push_back({10, 20, 1, bitmap});
  raster.rules.push_back({40, 40, 10, 10, 1});
  raster.rules.push_back({42, 42, 2, 2, 0});  // a white fill over the black one
  std::string png = sheet_png(raster);
  ASSERT_GT(png.size(), 26u);
  // The signature takes 8 bytes, the first chunk's length and type 8, width and height 4 each: the
  // bit depth is byte 24 and the colour type byte 25.
  EXPECT_EQ(png[24], 1);  // bit depth
  EXPECT_EQ(png[25], 0);  // grey
  // 0xF0 is four dots of ink, then four of paper: x 10 is black and x 14 white.
  EXPECT_EQ(brightness(png, 10, 20), 0);
  EXPECT_EQ(brightness(png, 14, 20), 255);
  EXPECT_EQ(brightness(png, 41, 41), 0);
  EXPECT_EQ(brightness(png, 42, 42), 255);
  EXPECT_EQ(brightness(png, 90, 90), 255);

  Page shaded = blank_page();
  shaded.rules.push_back({10, 10, 20, 20, 0.25f});
  png = sheet_png(shaded);
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 0);
  // A quarter of ink leaves 0.75 * 255 = 191.25.
  EXPECT_NEAR(brightness(png, 20, 20), 191, 1);
  EXPECT_EQ(brightness(png, 50, 50), 255);
}

}  // namespace
}  // namespace pclrender
