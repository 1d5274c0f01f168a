#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <tuple>

#include "pclrender/page.h"

namespace pclrender {

// The 1-bit pictures of characters as cairo draws them onto an image without anti-aliasing,
// each drawn once: a sheet's text is then copied in, where cairo would composite every
// character through its slowest path.
class GlyphBitmaps {
 public:
  struct Glyph {
    std::shared_ptr<const Bitmap> bitmap;  // null for a character without ink
    int left = 0;                          // the picture's corner from the origin's pixel
    int top = 0;
  };

  // Glyph `index` of `face` under the font matrix `matrix`, at `scale` device pixels a unit.
  // Cairo puts the picture at the pixel that the origin rounds to, whatever its fraction.
  const Glyph& glyph(cairo_font_face_t* face, const cairo_matrix_t& matrix, double scale,
                     unsigned long index);

 private:
  using Key = std::tuple<cairo_font_face_t*, double, double, double, unsigned long>;
  std::map<Key, Glyph> glyphs_;
};

}  // namespace pclrender
