// HP-GL/2's arcs, circles, curves, rectangles and wedges, the polygon buffer and its fills.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "pclrender/hpgl_interpreter.h"

namespace pclrender {
namespace {

constexpr double kDegree = std::numbers::pi / 180;
constexpr double kDefaultChord = 5;  // degrees
// Bounds the points of one arc. A sweep of 36000 degrees at a chord of 0.5 would ask for 72000
// steps; held at 3600, each step covers 10 degrees instead.
constexpr int kMaxArcSteps = 3600;
constexpr int kCurveSteps = 24;
// Hatch lines in one pass; a pass that would need more is left out whole.
constexpr std::size_t kMaxHatchLines = 20'000;

double value_or(const HpglInstruction& in, std::size_t i, double otherwise) {
  return i < in.values.size() ? in.values[i] : otherwise;
}

// The chord angle a value asks for, within what a printer draws.
double chord_of(const HpglInstruction& in, std::size_t i) {
  // The sign of the chord is ignored. The lower bound also keeps arc_points from dividing by zero
  // when the value is 0.
  double chord = std::abs(value_or(in, i, kDefaultChord));
  return std::clamp(chord, 0.5, 180.0);
}

}  // namespace

// Appends the points after the start of the arc, not the start itself; callers that need it push
// it first. The sweep is split evenly, so the last point falls on start + sweep: 92 degrees at a
// chord of 5 gives 19 steps of about 4.84 degrees. A positive sweep runs counterclockwise in
// plotter units, and a sweep of 0 still gives one point.
void HpglInterpreter::arc_points(HpglPoint centre, double radius, double start, double sweep,
                                 double chord, std::vector<HpglPoint>& points) const {
  int steps = static_cast<int>(std::ceil(std::abs(sweep) / chord));
  steps = std::clamp(steps, 1, kMaxArcSteps);
  for (int i = 1; i <= steps; ++i) {
    double angle = (start + sweep * i / steps) * kDegree;
    points.push_back({centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
  }
}

// Points along the pen's path, drawn as the pen is (or into the polygon buffer).
void HpglInterpreter::draw_figure(const std::vector<HpglPoint>& points) {
  for (const HpglPoint& p : points) move_to(p, pen_.down);
}

// The pen's place fixes both the radius and the start angle, so only the centre and the sweep come
// from the instruction. Callers must have checked for three values. The sweep is held to a hundred
// turns either way.
void HpglInterpreter::draw_arc(HpglPoint centre, const HpglInstruction& in) {
  double radius = std::hypot(pen_.at.x - centre.x, pen_.at.y - centre.y);
  double start = std::atan2(pen_.at.y - centre.y, pen_.at.x - centre.x) / kDegree;
  std::vector<HpglPoint> points;
  arc_points(centre, radius, start, std::clamp(in.values[2], -36000.0, 36000.0), chord_of(in, 3),
             points);
  draw_figure(points);
}

void HpglInterpreter::aa(const HpglInstruction& in) {
  if (in.values.size() < 3) return;
  draw_arc(to_plotter(in.values[0], in.values[1]), in);
}

void HpglInterpreter::ar(const HpglInstruction& in) {
  if (in.values.size() < 3) return;
  // The offset is converted without the origin and added to the pen's place, where AA takes the
  // centre as an absolute point.
  HpglPoint d = to_plotter_relative(in.values[0], in.values[1]);
  draw_arc({pen_.at.x + d.x, pen_.at.y + d.y}, in);
}

// Draws from the pen through a middle point to an end point, on the one circle that passes through
// all three. For (0,0), (10,10) and (20,0), d is -400 and the centre comes out at (10,0) with
// radius 10.
void HpglInterpreter::at(const HpglInstruction& in) {
  if (in.values.size() < 4) return;
  HpglPoint a = pen_.at;
  HpglPoint b = to_plotter(in.values[0], in.values[1]);
  HpglPoint c = to_plotter(in.values[2], in.values[3]);
  double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
  // d is four times the signed area of the triangle. It also vanishes when two of the points
  // coincide, and the centre below is divided by it.
  if (std::abs(d) < 1e-9) {  // in one line: a line to the end
    move_to(c, pen_.down);
    return;
  }
  double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
  HpglPoint centre{(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
                   (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
  double radius = std::hypot(a.x - centre.x, a.y - centre.y);
  double start = std::atan2(a.y - centre.y, a.x - centre.x) / kDegree;
  double mid = std::atan2(b.y - centre.y, b.x - centre.x) / kDegree;
  double end = std::atan2(c.y - centre.y, c.x - centre.x) / kDegree;
  auto turn = [](double from, double to) {
    // Brings the difference of two angles to the counterclockwise turn between them. fmod keeps
    // the sign, so from 180 to 90 it gives -90, which becomes 270.
    double t = std::fmod(to - from, 360.0);
    return t < 0 ? t + 360 : t;
  };
  double sweep = turn(start, end);
  // The middle point decides the side. With start 180, middle 90 and end 0, the turn to the middle
  // is 270 and to the end 180, so the counterclockwise arc would miss it and the sweep becomes
  // -180.
  if (turn(start, mid) > sweep) sweep -= 360;  // clockwise through the middle point
  std::vector<HpglPoint> points;
  arc_points(centre, radius, start, sweep, chord_of(in, 4), points);
  // Going through angles rounds, so the end is set exactly and a following line starts where it
  // was asked to. arc_points gives at least one point, so back() is valid.
  points.back() = c;
  draw_figure(points);
}

// Turns both relative points into absolute ones and leaves the arc to AT, which converts them to
// plotter units again.
void HpglInterpreter::rt(const HpglInstruction& in) {
  if (in.values.size() < 4) return;
  HpglPoint b = to_plotter_relative(in.values[0], in.values[1]);
  HpglPoint c = to_plotter_relative(in.values[2], in.values[3]);
  HpglPoint origin = to_plotter(0, 0);
  HpglInstruction absolute = in;
  std::array<double, 5> values{};
  // Back to user units of the absolute form, through plotter units.
  HpglPoint pb{pen_.at.x + b.x, pen_.at.y + b.y};
  HpglPoint pc{pen_.at.x + c.x, pen_.at.y + c.y};
  bool scaled = scaling_.type >= 0;
  HpglPoint unit = to_plotter_relative(1, 1);
  // A scale of zero on either axis cannot be inverted by the division in user().
  if (scaled && (unit.x == 0 || unit.y == 0)) return;
  auto user = [&](HpglPoint p) {
    // Undoes to_plotter: with an origin of 100 and 2 plotter units to the user unit, 150 becomes
    // 25.
    return scaled ? HpglPoint{(p.x - origin.x) / unit.x, (p.y - origin.y) / unit.y} : p;
  };
  HpglPoint ub = user(pb), uc = user(pc);
  values = {ub.x, ub.y, uc.x, uc.y, value_or(in, 4, kDefaultChord)};
  // The span views the local array, which lives until at() returns. Four values are passed when no
  // chord was given.
  absolute.values = {values.data(), in.values.size() >= 5 ? 5u : 4u};
  at(absolute);
}

void HpglInterpreter::ci(const HpglInstruction& in) {
  if (in.values.empty()) return;
  // Only the x scale sets the radius, so the figure stays a circle in plotter units even where the
  // two axes are scaled differently.
  HpglPoint r = to_plotter_relative(in.values[0], 0);
  double radius = std::abs(r.x);
  HpglPoint centre = pen_.at;
  std::vector<HpglPoint> points;
  points.push_back({centre.x + radius, centre.y});
  arc_points(centre, radius, 0, 360, chord_of(in, 1), points);
  if (polygon_.on) {
    // Inside a polygon the circle is a closed figure of its own, whatever outline was being built
    // before it. The pen stays at the centre, as it does when the circle is drawn directly.
    add_to_polygon(to_dots(points.front()), true);
    for (std::size_t i = 1; i < points.size(); ++i) add_to_polygon(to_dots(points[i]), false);
    polygon_.path.figures.back().closed = true;
    polygon_.figure_open = false;
    return;
  }
  edge_figures({points});
}

void HpglInterpreter::bz(const HpglInstruction& in) {
  // Six values make one curve, and twelve make two joined ones. Values left over after the last
  // full six draw nothing.
  for (std::size_t i = 0; i + 5 < in.values.size(); i += 6) {
    // Read anew for each curve, since drawing the one before has moved the pen to its end.
    HpglPoint p0 = pen_.at;
    HpglPoint p1 = to_plotter(in.values[i], in.values[i + 1]);
    HpglPoint p2 = to_plotter(in.values[i + 2], in.values[i + 3]);
    HpglPoint p3 = to_plotter(in.values[i + 4], in.values[i + 5]);
    std::vector<HpglPoint> points;
    for (int s = 1; s <= kCurveSteps; ++s) {
      // The weights of the four points add up to 1; halfway they are 1/8, 3/8, 3/8 and 1/8. At the
      // last step u is 0, so the curve ends on p3. p0 is not added, as the pen is already there.
      double t = static_cast<double>(s) / kCurveSteps, u = 1 - t;
      points.push_back(
          {u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
           u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
    }
    draw_figure(points);
  }
}

void HpglInterpreter::br(const HpglInstruction& in) {
  for (std::size_t i = 0; i + 5 < in.values.size(); i += 6) {
    HpglPoint p0 = pen_.at;
    // All three points count from the start of the curve, not from one another.
    auto rel = [&](std::size_t k) {
      HpglPoint d = to_plotter_relative(in.values[k], in.values[k + 1]);
      return HpglPoint{p0.x + d.x, p0.y + d.y};
    };
    HpglPoint p1 = rel(i), p2 = rel(i + 2), p3 = rel(i + 4);
    std::vector<HpglPoint> points;
    for (int s = 1; s <= kCurveSteps; ++s) {
      double t = static_cast<double>(s) / kCurveSteps, u = 1 - t;
      points.push_back(
          {u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
           u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
    }
    draw_figure(points);
  }
}

// Closed figures in plotter units, outlined with the pen as it is.
void HpglInterpreter::edge_figures(const std::vector<std::vector<HpglPoint>>& figures) {
  // The stroke under way is finished before the outline is built, so that the two do not mix.
  flush_stroke();
  PathMark path = styled_stroke();
  for (const auto& figure : figures) {
    if (figure.empty()) continue;
    // The index of the figure's first point is the size of the shared list, so it must be taken
    // before the figure's own points are added.
    path.figures.push_back({static_cast<std::uint32_t>(path.points.size()),
                            static_cast<std::uint32_t>(figure.size()), true});
    for (const HpglPoint& p : figure) {
      HpglPoint d = to_dots(p);
      path.points.push_back({static_cast<float>(d.x), static_cast<float>(d.y)});
    }
  }
  if (!line_.solid) path = dashed(path);
  if (!path.figures.empty() && !canvas_.add_path(std::move(path))) {
    canvas_.note("HP-GL/2 lines beyond the page's limit", 1);
  }
}

void HpglInterpreter::fill_figures(const std::vector<std::vector<HpglPoint>>& figures) {
  PathMark path;
  for (const auto& figure : figures) {
    path.figures.push_back({static_cast<std::uint32_t>(path.points.size()),
                            static_cast<std::uint32_t>(figure.size()), true});
    for (const HpglPoint& p : figure) {
      HpglPoint d = to_dots(p);
      path.points.push_back({static_cast<float>(d.x), static_cast<float>(d.y)});
    }
  }
  // Nonzero winding: where one figure's outline crosses itself in the same direction, the overlap
  // is filled too.
  fill_path(std::move(path), false);
}

// A filled path in dots, in the fill type chosen: solid, shaded, or hatched with the pen.
void HpglInterpreter::fill_path(PathMark path, bool even_odd) {
  flush_stroke();
  if (path.figures.empty()) return;
  path.paint = even_odd ? PathPaint::fill_even_odd : PathPaint::fill_nonzero;
  path.clip = clip();
  path.black = pen_black();
  // Shade is a percentage: 50 halves the pen's black.
  if (fill_.type == 10) path.black *= static_cast<float>(fill_.shade / 100);
  if (fill_.type == 21 || fill_.type == 22) path.black *= 0.5f;
  if (fill_.type == 11) {
    int index = fill_.user_pattern;
    // A pattern's grey is the share of inked cells that RF worked out. A number out of range or
    // without a pattern leaves the pen's black as it is.
    bool defined = index >= 1 && index <= UserFills::kPatterns &&
                   user_fills_.defined[static_cast<std::size_t>(index)];
    if (defined) path.black *= user_fills_.black[static_cast<std::size_t>(index)];
  }
  // Types other than 3 and 4 end here as one filled path. Only this branch moves the path away, so
  // the hatching below can still read its points.
  if (fill_.type != 3 && fill_.type != 4) {
    if (!canvas_.add_path(std::move(path)))
      canvas_.note("HP-GL/2 fills beyond the page's limit", 1);
    return;
  }
  // Hatching: lines across the figures at the spacing and angle, kept where they are inside.
  double spacing = fill_.spacing > 0 ? fill_.spacing : 0.01 * diagonal();
  // At least one dot between lines, which also keeps the divisions by step finite.
  double step = std::max(1.0, spacing * dots_per_plotter_unit());
  PathMark lines = styled_stroke();
  // Type 4 makes a second pass at right angles to the first.
  for (int pass = 0; pass < (fill_.type == 4 ? 2 : 1); ++pass) {
    double angle = (fill_.angle + 90 * pass) * kDegree;
    double c = std::cos(angle), s = std::sin(angle);
    // In turned coordinates: u along the lines, v across them (y of the sheet points down).
    auto u_of = [&](PathPoint p) { return p.x * c - p.y * s; };
    // At angle 0, u is x and v is y, so the lines run across the sheet. The points pushed below
    // use the inverse: x = u*c + v*s and y = -u*s + v*c.
    auto v_of = [&](PathPoint p) { return p.x * s + p.y * c; };
    double vmin = 1e300, vmax = -1e300;
    for (const PathPoint& p : path.points) {
      vmin = std::min(vmin, v_of(p));
      vmax = std::max(vmax, v_of(p));
    }
    if ((vmax - vmin) / step > static_cast<double>(kMaxHatchLines)) continue;
    std::vector<std::pair<double, int>> crossings;
    // Counted lines: far from the origin, adding a step to v may not move it.
    const double first = std::ceil(vmin / step);
    // Lines lie at whole multiples of step, not at the edge of the figure, so figures filled alike
    // have hatching that lines up. With step 10 and v from 12 to 47, first is 2 and last is 2,
    // giving lines at 20, 30 and 40.
    const double last =
        std::min(std::floor(vmax / step) - first, static_cast<double>(kMaxHatchLines));
    for (double line = 0; line <= last; ++line) {
      const double v = (first + line) * step;
      crossings.clear();
      for (const PathFigure& figure : path.figures) {
        for (std::uint32_t i = 0; i < figure.count; ++i) {
          PathPoint a = path.points[figure.first + i];
          // The remainder joins the last point to the first, so a figure is hatched as closed
          // whatever its flag says.
          PathPoint b = path.points[figure.first + (i + 1) % figure.count];
          double va = v_of(a), vb = v_of(b);
          // A point exactly on the line counts with the lower side, so a corner the outline passes
          // through is met once, not twice. An edge along the line is skipped, which keeps vb - va
          // from being zero below.
          if ((va <= v) == (vb <= v)) continue;
          double t = (v - va) / (vb - va);
          double u = u_of(a) + t * (u_of(b) - u_of(a));
          crossings.emplace_back(u, vb > va ? 1 : -1);
        }
      }
      std::sort(crossings.begin(), crossings.end());
      int winding = 0;
      for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
        // Even-odd counts crossings; nonzero adds up their directions. For two nested outlines
        // drawn the same way the nonzero sums are 1, 2, 1, so all three gaps are hatched, while
        // even-odd leaves the middle one empty.
        winding += even_odd ? 1 : crossings[i].second;
        bool inside = even_odd ? winding % 2 != 0 : winding != 0;
        if (!inside) continue;
        double u0 = crossings[i].first, u1 = crossings[i + 1].first;
        lines.figures.push_back({static_cast<std::uint32_t>(lines.points.size()), 2, false});
        lines.points.push_back(
            {static_cast<float>(u0 * c + v * s), static_cast<float>(-u0 * s + v * c)});
        lines.points.push_back(
            {static_cast<float>(u1 * c + v * s), static_cast<float>(-u1 * s + v * c)});
      }
    }
  }
  if (!lines.figures.empty() && !canvas_.add_path(std::move(lines))) {
    canvas_.note("HP-GL/2 fills beyond the page's limit", 1);
  }
}

// The pen's place is one corner and the given point the opposite one. The pen is not moved.
void HpglInterpreter::rectangle(double x, double y, bool relative, bool fill) {
  HpglPoint a = pen_.at;
  HpglPoint b = relative ? [&] {
    HpglPoint d = to_plotter_relative(x, y);
    return HpglPoint{a.x + d.x, a.y + d.y};
  }()
                         : to_plotter(x, y);
  // In order around the rectangle, so that the outline does not cross itself.
  std::vector<HpglPoint> corners{a, {b.x, a.y}, b, {a.x, b.y}};
  if (fill) {
    fill_figures({corners});
  } else {
    edge_figures({corners});
  }
}

void HpglInterpreter::ea(const HpglInstruction& in) {
  if (in.values.size() >= 2) rectangle(in.values[0], in.values[1], false, false);
}
void HpglInterpreter::er(const HpglInstruction& in) {
  if (in.values.size() >= 2) rectangle(in.values[0], in.values[1], true, false);
}
void HpglInterpreter::ra(const HpglInstruction& in) {
  if (in.values.size() >= 2) rectangle(in.values[0], in.values[1], false, true);
}
void HpglInterpreter::rr(const HpglInstruction& in) {
  if (in.values.size() >= 2) rectangle(in.values[0], in.values[1], true, true);
}

void HpglInterpreter::wedge(const HpglInstruction& in, bool fill) {
  if (in.values.size() < 3) return;
  // The sign is kept, unlike for a circle: a negative radius puts the wedge on the opposite side
  // of the centre.
  double radius = to_plotter_relative(in.values[0], 0).x;
  double start = in.values[1];
  double sweep = std::clamp(in.values[2], -360.0, 360.0);
  HpglPoint centre = pen_.at;
  std::vector<HpglPoint> points;
  // A full turn leaves the centre out; with it the outline would have a line from the rim to the
  // centre and back.
  if (std::abs(sweep) < 360) points.push_back(centre);
  points.push_back({centre.x + radius * std::cos(start * kDegree),
                    centre.y + radius * std::sin(start * kDegree)});
  arc_points(centre, radius, start, sweep, chord_of(in, 3), points);
  if (fill) {
    fill_figures({points});
  } else {
    edge_figures({points});
  }
}

// RF index, width, height, then a pen for each cell, row by row.
void HpglInterpreter::rf(const HpglInstruction& in) {
  // A long RF comes in pieces, so the index and the two counts are kept in user_fills_ between
  // calls. Only the first piece has index, width and height to step over.
  std::size_t from = 0;
  UserFills& fills = user_fills_;
  if (in.first) {
    fills.index = static_cast<int>(value_or(in, 0, 0));
    fills.cells = 0;
    fills.inked = 0;
    if (fills.index < 1 || fills.index > UserFills::kPatterns) {
      // Index 0 makes the later pieces of a refused RF fall through without effect.
      fills.index = 0;
      return;
    }
    if (in.values.size() < 3) {  // RF index alone: the pattern is no more
      fills.defined[static_cast<std::size_t>(fills.index)] = false;
      fills.index = 0;
      return;
    }
    from = 3;
  }
  if (fills.index == 0) return;
  for (std::size_t i = from; i < in.values.size(); ++i) {
    ++fills.cells;
    fills.inked += in.values[i] != 0;
  }
  // The pattern takes effect with the last piece. Its black is the share of non-zero cells among
  // those received, whatever width and height said: 16 of 64 gives 0.25.
  if (in.more || fills.cells == 0) return;
  auto index = static_cast<std::size_t>(fills.index);
  fills.black[index] = static_cast<float>(fills.inked) / static_cast<float>(fills.cells);
  fills.defined[index] = true;
}

void HpglInterpreter::wg(const HpglInstruction& in) { wedge(in, true); }
void HpglInterpreter::ew(const HpglInstruction& in) { wedge(in, false); }

// The polygon buffer.

void HpglInterpreter::add_to_polygon(HpglPoint dots, bool start_figure) {
  PathMark& path = polygon_.path;
  // A full buffer drops further points and keeps those it has. The note is made once for each
  // polygon, as PM0 clears the flag.
  if (path.points.size() >= kMaxPolygonPoints) {
    if (!polygon_.overflowed) canvas_.note("HP-GL/2 polygon points beyond the buffer", 1);
    polygon_.overflowed = true;
    return;
  }
  if (start_figure || path.figures.empty()) {
    // The figure starts with no points and is counted up below, so its count matches what was
    // stored.
    path.figures.push_back({static_cast<std::uint32_t>(path.points.size()), 0, false});
    polygon_.figure_open = true;
  }
  path.points.push_back({static_cast<float>(dots.x), static_cast<float>(dots.y)});
  ++path.figures.back().count;
}

// Mode 0 empties the buffer and starts collecting. Mode 2 finishes the outline and stops; other
// modes finish the outline and go on collecting. Without a mode 0 before them they do nothing.
void HpglInterpreter::pm(const HpglInstruction& in) {
  int mode = static_cast<int>(value_or(in, 0, 0));
  if (mode == 0) {
    // Lines drawn before the polygon are finished before drawing is sent to the buffer.
    flush_stroke();
    polygon_ = Polygon{};
    polygon_.on = true;
    return;
  }
  if (!polygon_.on) return;
  // An outline is closed where the pen is down; one left with the pen up stays open.
  if (!polygon_.path.figures.empty() && pen_.down) polygon_.path.figures.back().closed = true;
  polygon_.figure_open = false;
  if (mode == 2) polygon_.on = false;
}

void HpglInterpreter::fp(const HpglInstruction& in) {
  if (polygon_.on) return;
  // No value means 0, even-odd; another value fills by nonzero winding.
  bool even_odd = value_or(in, 0, 0) == 0;
  PathMark path;
  path.points = polygon_.path.points;
  path.figures = polygon_.path.figures;
  // Done on a copy, so the buffer can be filled and edged again, and EP still finds which outlines
  // were left open.
  for (PathFigure& figure : path.figures) figure.closed = true;
  fill_path(std::move(path), even_odd);
}

void HpglInterpreter::ep(const HpglInstruction&) {
  if (polygon_.on) return;
  flush_stroke();
  // The pen's style comes from styled_stroke; only the geometry is taken from the buffer.
  PathMark path = styled_stroke();
  path.points = polygon_.path.points;
  path.figures = polygon_.path.figures;
  if (!line_.solid) path = dashed(path);
  if (!path.figures.empty() && !canvas_.add_path(std::move(path))) {
    canvas_.note("HP-GL/2 lines beyond the page's limit", 1);
  }
}

}  // namespace pclrender
