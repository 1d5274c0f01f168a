#pragma once

#include <cairo.h>

namespace pclrender {

// The A1 picture of an A8 image of ink: full ink stays ink and none stays paper, and a shade
// between them becomes dots of an ordered dither, 16 by 16 pixels, as a printer prints it. In
// error when cairo could not make it.
cairo_surface_t* halftone(cairo_surface_t* ink);

// The dither's threshold at pixel x, y: each of 0 to 255 once in every 16 by 16 square. A pixel
// of ink `level` (0 to 255) is black where level * 256 / 255 goes past it.
int halftone_threshold(int x, int y);

}  // namespace pclrender
