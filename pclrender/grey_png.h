#pragma once

#include <cairo.h>

#include <string>

#include "pclrender/one_bit_page.h"

namespace pclrender {

// Writes an A8 cairo surface, whose alpha is each pixel's brightness (0 black, 255 white), as
// a grey PNG through `write`: 1 bit a pixel when it holds only black and white, else 8 bits.
// Compressed for speed: a sheet is written in a fraction of the time a smaller file would take.
// A `mark` that is not empty goes into the sheet's own chunk (sheet_mark.h).
cairo_status_t write_grey_png(cairo_surface_t* surface, cairo_write_func_t write, void* closure,
                              const std::string& mark = {});

// Writes a one-bit sheet as a 1-bit grey PNG through `write`, compressed as write_grey_png()
// compresses it: the same bytes that it writes for the same pixels.
cairo_status_t write_one_bit_png(const OneBitPage& sheet, cairo_write_func_t write, void* closure,
                                 const std::string& mark = {});

}  // namespace pclrender
