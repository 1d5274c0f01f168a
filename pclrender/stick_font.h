#pragma once

#include <span>
#include <vector>

namespace pclrender {

// A character of the vector font that plotters draw labels with: strokes in font units, x to
// the right of the character's centre and y up from the baseline. Capitals stand kCapHeight
// high; `advance` is the character's own width with its spacing.
struct StickGlyph {
  struct Point {
    float x = 0;
    float y = 0;
  };
  std::vector<std::vector<Point>> strokes;
  float advance = 0;
};

constexpr float kStickCapHeight = 21;
constexpr float kStickBodyWidth = 16;  // of a capital, without spacing

// The glyph of a character: printable ASCII as itself, a Latin-1 letter as its letter without
// the accent, a dash or minus as the hyphen; any other character has none (nullptr).
const StickGlyph* stick_glyph(char32_t code);

}  // namespace pclrender
