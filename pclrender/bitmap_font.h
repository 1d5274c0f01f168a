#pragma once

#include <memory>
#include <optional>
#include <span>

#include "pclrender/page.h"

namespace pclrender {

// One character of a bitmap font downloaded in the job (ESC (s#W, class 1: uncompressed).
struct BitmapCharacter {
  int left = 0;                          // dots from the cursor to the bitmap's left edge
  int top = 0;                           // dots from the baseline up to the bitmap's top row
  double advance = 0;                    // dots
  std::shared_ptr<const Bitmap> bitmap;  // of no dots for a character that only moves
};

// What a bitmap font header (ESC )s#W) says of the font's advance.
struct FontHeader {
  double pitch_dots = 0;      // the character advance of a fixed-pitch font
  bool proportional = false;  // each character has its own advance
};

// The header's fields; nothing for a header too short to be one.
std::optional<FontHeader> parse_font_header(std::span<const unsigned char> header);

// The character a download holds; nothing for a format, class or size it does not fit, or one
// wider or taller than can be drawn.
std::optional<BitmapCharacter> parse_bitmap_character(std::span<const unsigned char> data);

}  // namespace pclrender
