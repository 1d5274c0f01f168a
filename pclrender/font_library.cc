#include "pclrender/font_library.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace pclrender {
namespace {

// The face that draws what both families lack: the Greek letters and mathematical signs of the
// Symbol set.
constexpr int kSymbolsFace = 8;

const char* family_of(int face) {
  if (face == kSymbolsFace) return "Standard Symbols PS";
  return face < 4 ? "Liberation Mono" : "DejaVu Sans Mono";
}

// The files of each face where Debian's fonts-liberation2, fonts-liberation and
// fonts-dejavu-core put them, and fonts-urw-base35 the symbols (as Type 1, whose characters
// FreeType finds by their names), by face number: these are what
// fontconfig finds for the families. Read straight from there, since fontconfig's start reads and
// parses its whole configuration, most of the time of a short job; a system without them is asked
// through fontconfig.
constexpr std::array<std::array<const char*, 2>, 9> kFaceFiles = {{
    {"/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf"},
    {"/usr/share/fonts/truetype/liberation2/LiberationMono-Italic.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationMono-Italic.ttf"},
    {"/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationMono-Bold.ttf"},
    {"/usr/share/fonts/truetype/liberation2/LiberationMono-BoldItalic.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationMono-BoldItalic.ttf"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", nullptr},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Oblique.ttf", nullptr},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", nullptr},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-BoldOblique.ttf", nullptr},
    {"/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.t1",
     "/usr/share/fonts/X11/Type1/StandardSymbolsPS.pfb"},
}};

// Whether the user configures fontconfig, in the environment or in a file of their own: then
// fontconfig is asked, whatever Debian's files are.
bool fontconfig_configured() {
  for (const char* variable : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return true;
  }
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    config = std::string(home) + "/.config";
    if (::access((std::string(home) + "/.fonts.conf").c_str(), F_OK) == 0) return true;
  }
  return !config.empty() && (::access((config + "/fontconfig/fonts.conf").c_str(), F_OK) == 0 ||
                             ::access((config + "/fontconfig/conf.d").c_str(), F_OK) == 0);
}

// One FreeType library for the process: cairo may hold a face until it exits.
FT_Library freetype() {
  static FT_Library library = [] {
    FT_Library made = nullptr;
    return FT_Init_FreeType(&made) == 0 ? made : nullptr;
  }();
  return library;
}

const cairo_user_data_key_t kFreetypeFace{};

// The face of a font file, or null; cairo lets go of the FreeType face with its own.
cairo_font_face_t* face_of_file(const char* path, FT_Face* loaded) {
  if (!path || ::access(path, R_OK) != 0 || !freetype()) return nullptr;
  FT_Face ft = nullptr;
  if (FT_New_Face(freetype(), path, 0, &ft) != 0) return nullptr;
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, 0);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(face, &kFreetypeFace, ft, [](void* done) {
        FT_Done_Face(static_cast<FT_Face>(done));
      }) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    FT_Done_Face(ft);
    return nullptr;
  }
  *loaded = ft;
  return face;
}

}  // namespace

int FontLibrary::face_number(Typeface typeface, bool bold, bool italic) {
  return (typeface == Typeface::courier ? 0 : 4) + (bold ? 2 : 0) + (italic ? 1 : 0);
}

// A face is found the first time that text needs it: fontconfig's start and its matching are
// a good part of a short job, and a job of pictures alone needs no font.
bool FontLibrary::load(int number) {
  Face& f = faces_[static_cast<std::size_t>(number)];
  if (f.unit) return true;
  if (!error_.empty()) return false;
  bool bold = number != kSymbolsFace && (number & 2) != 0;
  bool italic = number != kSymbolsFace && (number & 1) != 0;
  static const bool ask_fontconfig = fontconfig_configured();
  for (const char* path : kFaceFiles[static_cast<std::size_t>(number)]) {
    if (!f.face && !ask_fontconfig) f.face = face_of_file(path, &f.ft_face);
  }
  if (f.face) return measure(f, number);
  FcPattern* wanted = FcPatternCreate();
  FcPatternAddString(wanted, FC_FAMILY, reinterpret_cast<const FcChar8*>(family_of(number)));
  if (number != kSymbolsFace) FcPatternAddInteger(wanted, FC_SPACING, FC_MONO);
  FcPatternAddInteger(wanted, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(wanted, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
  FcDefaultSubstitute(wanted);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, wanted, &result);
  FcPatternDestroy(wanted);
  if (!found) {
    error_ = std::string("fontconfig finds no font for ") + family_of(number);
    return false;
  }
  f.pattern = found;
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(found, FC_CHARSET, 0, &charset) == FcResultMatch) f.charset = charset;
  f.face = cairo_ft_font_face_create_for_pattern(found);
  return measure(f, number);
}

bool FontLibrary::measure(Face& f, int number) {
  // Metrics unhinted and at a large size, so that the advance is the design's own.
  constexpr double kMeasureSize = 1000;
  cairo_matrix_t unit;
  cairo_matrix_t identity;
  cairo_matrix_init_scale(&unit, kMeasureSize, kMeasureSize);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(f.face, &unit, &identity, options);
  cairo_font_options_destroy(options);
  if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
    cairo_scaled_font_destroy(scaled);
    error_ = std::string("cairo cannot use the font for ") + family_of(number);
    return false;
  }
  f.unit = scaled;
  cairo_text_extents_t extents;
  cairo_scaled_font_text_extents(f.unit, "0", &extents);
  if (extents.x_advance > 1) f.advance = extents.x_advance / kMeasureSize;
  // The characters that reach highest and lowest in text: an accented capital, the bar, the
  // underscore and the descenders.
  for (const char* reaching : {"\u00c9", "|", "_", "g", "y"}) {
    cairo_scaled_font_text_extents(f.unit, reaching, &extents);
    f.ink_top = std::max(f.ink_top, -extents.y_bearing / kMeasureSize);
    f.ink_bottom = std::max(f.ink_bottom, (extents.y_bearing + extents.height) / kMeasureSize);
  }
  return true;
}

FontLibrary::~FontLibrary() {
  for (Face& f : faces_) {
    if (f.unit) cairo_scaled_font_destroy(f.unit);
    if (f.face) cairo_font_face_destroy(f.face);
    if (f.pattern) FcPatternDestroy(static_cast<FcPattern*>(f.pattern));
  }
}

FontLibrary::GlyphRef FontLibrary::glyph(const FontStyle& style, char32_t code) {
  int primary = face_number(style.typeface, style.bold, style.italic);
  if (!load(primary)) return {primary, 0};
  Face& f = faces_[static_cast<std::size_t>(primary)];
  auto cached = f.glyphs.find(code);
  if (cached != f.glyphs.end()) return cached->second;

  int chosen = primary;
  auto has = [&](int n) {
    if (!load(n)) return false;
    const Face& candidate = faces_[static_cast<std::size_t>(n)];
    if (candidate.ft_face) return FT_Get_Char_Index(candidate.ft_face, code) != 0;
    return !candidate.charset ||
           FcCharSetHasChar(static_cast<const FcCharSet*>(candidate.charset), code);
  };
  if (!has(primary)) {
    Typeface other =
        style.typeface == Typeface::courier ? Typeface::line_printer : Typeface::courier;
    int fallback = face_number(other, style.bold, style.italic);
    if (has(fallback)) {
      chosen = fallback;
    } else {
      // A system without the symbols face draws its characters as the primary face's blank.
      const std::string before = error_;
      if (has(kSymbolsFace)) chosen = kSymbolsFace;
      error_ = before;
    }
  }
  GlyphRef ref{chosen, 0};
  char utf8[8] = {};
  int n = 0;
  auto c = static_cast<std::uint32_t>(code);
  if (c < 0x80) {
    utf8[n++] = static_cast<char>(c);
  } else if (c < 0x800) {
    utf8[n++] = static_cast<char>(0xC0 | (c >> 6));
    utf8[n++] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    utf8[n++] = static_cast<char>(0xE0 | (c >> 12));
    utf8[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    utf8[n++] = static_cast<char>(0x80 | (c & 0x3F));
  }
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  if (cairo_scaled_font_text_to_glyphs(faces_[static_cast<std::size_t>(chosen)].unit, 0, 0, utf8, n,
                                       &glyphs, &count, nullptr, nullptr,
                                       nullptr) == CAIRO_STATUS_SUCCESS &&
      count > 0) {
    ref.index = glyphs[0].index;
  }
  cairo_glyph_free(glyphs);
  f.glyphs.emplace(code, ref);
  return ref;
}

cairo_matrix_t FontLibrary::matrix(int face, const FontStyle& style) const {
  const Face& f = faces_[static_cast<std::size_t>(face)];
  cairo_matrix_t m;
  constexpr double kCellAbove = 0.75;
  constexpr double kCellBelow = 0.25;
  double em = style.height * std::min({1.0, kCellAbove / f.ink_top, kCellBelow / f.ink_bottom});
  cairo_matrix_init_scale(&m, style.cell_width / f.advance, em);
  return m;
}

}  // namespace pclrender
