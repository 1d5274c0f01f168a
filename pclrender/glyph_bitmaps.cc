/*
 * Turns a character into a cropped 1-bit picture and keeps it for later calls. On a miss, cairo
 * draws the glyph alone on a scratch surface, the box around its ink is measured, and the pixels
 * inside are packed eight to a byte. The offsets stored beside the picture place it relative to
 * the origin. References returned stay valid as the cache grows, because a std::map does not move
 * its entries.
 */
#include "pclrender/glyph_bitmaps.h"

#include <algorithm>
#include <cmath>

namespace pclrender {

const GlyphBitmaps::Glyph& GlyphBitmaps::glyph(cairo_font_face_t* face,
                                               const cairo_matrix_t& matrix, double scale,
                                               unsigned long index) {
  // Only the matrix's two scale factors are in the key, so callers must pass matrices without
  // slant or rotation. The face is known by its address and no reference is taken: it has to
  // outlive the cache.
  Key key{face, matrix.xx, matrix.yy, scale, index};
  auto found = glyphs_.find(key);
  if (found != glyphs_.end()) return found->second;
  // Entered before drawing, so a blank character or a failed drawing is remembered too, with a
  // null bitmap.
  Glyph& glyph = glyphs_[key];

  // Drawn at the middle of a square three ems across, which holds any character's ink.
  double em = std::max(std::abs(matrix.xx), std::abs(matrix.yy)) * scale;
  // An em of 50 pixels gives a side of 166 and an origin at 83.
  int side = static_cast<int>(std::ceil(em * 3)) + 16;
  int origin = side / 2;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, side, side);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_set_font_face(cr, face);
  cairo_set_font_matrix(cr, &matrix);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // Divided by the scale because cairo_scale multiplies it back, which puts the origin on a whole
  // pixel.
  cairo_glyph_t one{index, origin / scale, origin / scale};
  cairo_show_glyphs(cr, &one, 1);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || !data) {
    cairo_surface_destroy(surface);
    return glyph;
  }
  auto inked = [&](int x, int y) { return data[y * stride + x] >= 0x80; };
  // The box starts inside out; x1 still at -1 after the scan means no ink.
  int x0 = side;
  int x1 = -1;
  int y0 = side;
  int y1 = -1;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      if (!inked(x, y)) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  if (x1 >= 0) {
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->width = x1 - x0 + 1;
    bitmap->height = y1 - y0 + 1;
    bitmap->stride = (bitmap->width + 7) / 8;
    bitmap->bits.assign(static_cast<std::size_t>(bitmap->stride) * bitmap->height, 0);
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        if (!inked(x, y)) continue;
        std::size_t at =
            static_cast<std::size_t>(y - y0) * static_cast<std::size_t>(bitmap->stride) +
            static_cast<std::size_t>((x - x0) / 8);
        // The leftmost pixel is the high bit: column 10 sets 0x20 in the second byte.
        bitmap->bits[at] |= static_cast<unsigned char>(0x80 >> ((x - x0) % 8));
      }
    }
    glyph.bitmap = std::move(bitmap);
    // Ink starting at column 85 with the origin at 83 gives 2; ink above the baseline makes the
    // top negative.
    glyph.left = x0 - origin;
    glyph.top = y0 - origin;
  }
  cairo_surface_destroy(surface);
  return glyph;
}

}  // namespace pclrender
