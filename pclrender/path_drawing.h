#pragma once

#include <cairo.h>

#include "pclrender/cairo_renderer.h"
#include "pclrender/page.h"

namespace pclrender {

// The page's vector graphics in order, each inside its clip; a stroke is never thinner than one
// pixel of the surface.
void draw_paths(cairo_t* cr, const Page& page, Surface surface);

}  // namespace pclrender
