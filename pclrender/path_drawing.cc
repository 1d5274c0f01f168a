/*
 * Draws a page's vector figures on a cairo context, mark by mark in page order. Each mark's
 * figures become one cairo path, which is then stroked or filled in the mark's shade. Neighbouring
 * marks with equal clips share one saved state, restored when the clip changes and after the last
 * mark. An outer save and restore gives the caller its graphics state back.
 */
#include "pclrender/path_drawing.h"

#include <algorithm>

namespace pclrender {
namespace {

// Compares exactly, since a near miss costs only one more save and clip.
bool same_clip(const Rectangle& a, const Rectangle& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

cairo_line_cap_t cap_of(LineCap cap) {
  switch (cap) {
    case LineCap::square:
      return CAIRO_LINE_CAP_SQUARE;
    case LineCap::round:
      return CAIRO_LINE_CAP_ROUND;
    case LineCap::butt:
      break;
  }
  return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t join_of(LineJoin join) {
  switch (join) {
    case LineJoin::round:
      return CAIRO_LINE_JOIN_ROUND;
    case LineJoin::bevel:
      return CAIRO_LINE_JOIN_BEVEL;
    case LineJoin::miter:
      break;
  }
  return CAIRO_LINE_JOIN_MITER;
}

void add_figures(cairo_t* cr, const PathMark& path) {
  for (const PathFigure& figure : path.figures) {
    if (figure.count == 0 || figure.first + figure.count > path.points.size()) continue;
    const PathPoint* p = path.points.data() + figure.first;
    cairo_move_to(cr, p[0].x, p[0].y);
    if (figure.count == 1) cairo_line_to(cr, p[0].x, p[0].y);  // a dot
    for (std::uint32_t i = 1; i < figure.count; ++i) cairo_line_to(cr, p[i].x, p[i].y);
    if (figure.closed) cairo_close_path(cr);
  }
}

}  // namespace

void draw_paths(cairo_t* cr, const Page& page, Surface surface) {
  if (page.paths.empty()) return;
  double pixel = 1;
  double other = 0;
  // The width of one surface pixel in page dots: at 100 pixels to the inch it is 3 dots, so a
  // stroke 1 dot wide is drawn 3 wide.
  cairo_device_to_user_distance(cr, &pixel, &other);
  pixel = std::abs(pixel);
  cairo_save(cr);
  if (surface == Surface::paper_alpha || surface == Surface::ink_alpha ||
      surface == Surface::one_bit) {
    // The source replaces what is already there, alpha included, where cairo's default operator
    // would blend over it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  }
  const Rectangle* clip = nullptr;
  for (const PathMark& path : page.paths) {
    if (!clip || !same_clip(*clip, path.clip)) {
      // A cairo clip can only shrink, so the old one must be undone before the next is set.
      if (clip) cairo_restore(cr);
      cairo_save(cr);
      clip = &path.clip;
      cairo_rectangle(cr, clip->x, clip->y, clip->width, clip->height);
      cairo_clip(cr);
    }
    set_shade_source(cr, path.black, surface);
    // Stroking or filling also empties cairo's path, so no figure carries over to the next mark.
    add_figures(cr, path);
    if (path.paint == PathPaint::stroke) {
      cairo_set_line_width(cr, std::max(static_cast<double>(path.width), pixel));
      cairo_set_line_cap(cr, cap_of(path.cap));
      cairo_set_line_join(cr, join_of(path.join));
      cairo_set_miter_limit(cr, std::max(1.0f, path.miter_limit));
      cairo_stroke(cr);
    } else {
      cairo_set_fill_rule(cr, path.paint == PathPaint::fill_even_odd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                     : CAIRO_FILL_RULE_WINDING);
      cairo_fill(cr);
    }
  }
  if (clip) cairo_restore(cr);
  cairo_restore(cr);
}

}  // namespace pclrender
