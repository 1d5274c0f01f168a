#pragma once

#include <cairo-ft.h>

#include <array>
#include <string>
#include <unordered_map>

#include "pclrender/page.h"

namespace pclrender {

// The fonts that text is drawn with, read from where Debian puts them or found through
// fontconfig. Courier is drawn with Liberation
// Mono, whose widths are Courier's; Line Printer with DejaVu Sans Mono, which also holds every
// line-drawing character of PC-8. A character that one family lacks is drawn from the other, and
// one that both lack (of the Symbol set) from Standard Symbols PS.
class FontLibrary {
 public:
  struct GlyphRef {
    int face = 0;
    unsigned long index = 0;
  };

  FontLibrary() = default;
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // False, with a reason, once a face that text needed could not be found or used. The glyphs
  // given from then on draw nothing.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // The face and glyph that draw `code` in `style`.
  GlyphRef glyph(const FontStyle& style, char32_t code);
  cairo_font_face_t* face(int face) const { return faces_[static_cast<std::size_t>(face)].face; }
  // The font matrix that stretches the face's characters over the style's cell: across its
  // width, and down so that the ink of the tallest and deepest characters stays within the
  // cell's rows, three quarters of its height above the baseline and one quarter below.
  cairo_matrix_t matrix(int face, const FontStyle& style) const;

 private:
  struct Face {
    cairo_font_face_t* face = nullptr;
    cairo_scaled_font_t* unit = nullptr;  // for glyph look-ups and the advance
    void* charset = nullptr;              // FcCharSet
    void* pattern = nullptr;              // FcPattern
    FT_Face ft_face = nullptr;            // of a face read from its file, owned by `face`
    double advance = 0.6;                 // of a character, in ems
    double ink_top = 0.75;                // the highest ink above the baseline, in ems
    double ink_bottom = 0.25;             // the lowest below it
    std::unordered_map<char32_t, GlyphRef> glyphs;
  };
  static int face_number(Typeface typeface, bool bold, bool italic);
  bool load(int number);
  // The advance and reach of a face just found.
  bool measure(Face& f, int number);

  std::array<Face, 9> faces_;
  std::string error_;
};

}  // namespace pclrender
