#include "pclrender/stick_font.h"

#include <array>
#include <string_view>

namespace pclrender {

// The Hershey simplex roman font in its JHF form, one line a character from the space on.
extern const char kStickFontData[];

namespace {

constexpr char32_t kFirst = 0x20;
constexpr char32_t kLast = 0x7E;
constexpr int kBaseline = 9;  // font rows grow downwards; capitals reach row -12

std::array<StickGlyph, kLast - kFirst + 1> parse() {
  std::array<StickGlyph, kLast - kFirst + 1> glyphs{};
  std::string_view data = kStickFontData;
  std::size_t index = 0;
  while (!data.empty() && index < glyphs.size()) {
    std::size_t end = data.find('\n');
    std::string_view line = data.substr(0, end);
    data = end == std::string_view::npos ? std::string_view{} : data.substr(end + 1);
    if (line.size() < 10) continue;
    StickGlyph& glyph = glyphs[index++];
    std::string_view pairs = line.substr(8);
    glyph.advance = static_cast<float>(pairs[1] - pairs[0]);
    glyph.strokes.emplace_back();
    for (std::size_t i = 2; i + 1 < pairs.size(); i += 2) {
      if (pairs[i] == ' ' && pairs[i + 1] == 'R') {
        glyph.strokes.emplace_back();
        continue;
      }
      glyph.strokes.back().push_back({static_cast<float>(pairs[i] - 'R'),
                                      static_cast<float>(kBaseline - (pairs[i + 1] - 'R'))});
    }
    std::erase_if(glyph.strokes, [](const auto& stroke) { return stroke.empty(); });
  }
  return glyphs;
}

// U+00C0 to U+00FF as the ASCII letters drawn for them; a space where there is none.
constexpr std::string_view kLatinLetters =
    "AAAAAAACEEEEIIII"
    "DNOOOOOxOUUUUYPs"
    "aaaaaaaceeeeiiii"
    "dnooooo/ouuuuypy";

char32_t drawn_as(char32_t code) {
  if (code >= 0xC0 && code <= 0xFF) return static_cast<unsigned char>(kLatinLetters[code - 0xC0]);
  switch (code) {
    case 0xAD:    // soft hyphen
    case 0x2010:  // hyphen
    case 0x2012:  // figure dash
    case 0x2013:  // en dash
    case 0x2014:  // em dash
    case 0x2212:  // minus
      return '-';
    case 0x2018:
    case 0x2019:
      return '\'';
    case 0x201C:
    case 0x201D:
      return '"';
    default:
      return code;
  }
}

}  // namespace

const StickGlyph* stick_glyph(char32_t code) {
  static const auto glyphs = parse();
  code = drawn_as(code);
  if (code < kFirst || code > kLast) return nullptr;
  return &glyphs[code - kFirst];
}

}  // namespace pclrender
