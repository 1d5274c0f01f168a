// HP-GL/2's instruction table, its state and the pen's moves.
#include "pclrender/hpgl_interpreter.h"

#include <algorithm>
#include <cmath>

namespace pclrender {
namespace {

// to_dots() multiplies by this, and the default P1 and P2 divide by it to measure the frame in
// plotter units.
constexpr double kDotsPerPlotterUnit = kDotsPerInch / HpglInterpreter::kPlotterUnitsPerInch;
constexpr double kDotsPerMillimetre = kDotsPerInch / 25.4;
constexpr double kDefaultPenWidth = 0.35;  // millimetres
constexpr int kMaxPens = 256;
// Plotter units start on the frame's last row of dots, not below it, as the printer draws.
constexpr double kBottomRow = 1;

// Instructions may carry fewer values than they can take; a missing one reads as the default that
// the caller names.
double value_or(const HpglInstruction& in, std::size_t i, double otherwise) {
  return i < in.values.size() ? in.values[i] : otherwise;
}

}  // namespace

// Ties an instruction's two letters to the way its values are read and to the method that runs it.
// A new instruction needs a row here to be run at all.
struct HpglInterpreter::Handler {
  std::array<char, 2> name;
  HpglSyntax syntax;
  void (HpglInterpreter::*run)(const HpglInstruction&);

  static std::span<const Handler> table() {
    using I = HpglInterpreter;
    using S = HpglSyntax;
    static const Handler table[] = {
        {{'I', 'N'}, S::numbers, &I::in},
        {{'D', 'F'}, S::numbers, &I::df},
        {{'I', 'P'}, S::numbers, &I::ip},
        {{'I', 'R'}, S::numbers, &I::ir},
        {{'S', 'C'}, S::numbers, &I::sc},
        {{'I', 'W'}, S::numbers, &I::iw},
        {{'R', 'O'}, S::numbers, &I::ro},
        {{'P', 'A'}, S::numbers, &I::pa},
        {{'P', 'R'}, S::numbers, &I::pr},
        {{'P', 'U'}, S::numbers, &I::pu},
        {{'P', 'D'}, S::numbers, &I::pd},
        {{'P', 'E'}, S::encoded, &I::pe},
        {{'A', 'A'}, S::numbers, &I::aa},
        {{'A', 'R'}, S::numbers, &I::ar},
        {{'A', 'T'}, S::numbers, &I::at},
        {{'R', 'T'}, S::numbers, &I::rt},
        {{'C', 'I'}, S::numbers, &I::ci},
        {{'B', 'Z'}, S::numbers, &I::bz},
        {{'B', 'R'}, S::numbers, &I::br},
        {{'E', 'A'}, S::numbers, &I::ea},
        {{'E', 'R'}, S::numbers, &I::er},
        {{'R', 'A'}, S::numbers, &I::ra},
        {{'R', 'R'}, S::numbers, &I::rr},
        {{'W', 'G'}, S::numbers, &I::wg},
        {{'E', 'W'}, S::numbers, &I::ew},
        {{'P', 'M'}, S::numbers, &I::pm},
        {{'F', 'P'}, S::numbers, &I::fp},
        {{'E', 'P'}, S::numbers, &I::ep},
        {{'P', 'W'}, S::numbers, &I::pw},
        {{'W', 'U'}, S::numbers, &I::wu},
        {{'L', 'A'}, S::numbers, &I::la},
        {{'L', 'T'}, S::numbers, &I::lt},
        {{'F', 'T'}, S::numbers, &I::ft},
        {{'S', 'P'}, S::numbers, &I::sp},
        {{'N', 'P'}, S::numbers, &I::np},
        {{'P', 'C'}, S::numbers, &I::pc},
        {{'L', 'B'}, S::label, &I::lb},
        {{'D', 'T'}, S::terminator, &I::dt},
        {{'S', 'I'}, S::numbers, &I::si},
        {{'S', 'R'}, S::numbers, &I::sr},
        {{'D', 'I'}, S::numbers, &I::di},
        {{'D', 'R'}, S::numbers, &I::dr},
        {{'D', 'V'}, S::numbers, &I::dv},
        {{'L', 'O'}, S::numbers, &I::lo},
        {{'C', 'P'}, S::numbers, &I::cp},
        {{'E', 'S'}, S::numbers, &I::es},
        {{'S', 'L'}, S::numbers, &I::sl},
        {{'T', 'D'}, S::numbers, &I::td},
        {{'S', 'D'}, S::numbers, &I::sd},
        {{'A', 'D'}, S::numbers, &I::ad},
        {{'S', 'S'}, S::numbers, &I::ss},
        {{'S', 'A'}, S::numbers, &I::sa},
        // Accepted with nothing to draw on a black and white page, or kept as the printer's.
        {{'B', 'P'}, S::numbers, &I::ignored},
        {{'P', 'S'}, S::numbers, &I::ps},
        {{'T', 'R'}, S::numbers, &I::ignored},
        {{'M', 'C'}, S::numbers, &I::ignored},
        {{'C', 'R'}, S::numbers, &I::cr},
        {{'S', 'V'}, S::numbers, &I::sv},
        {{'C', 'O'}, S::comment, &I::ignored},
        {{'S', 'M'}, S::symbol, &I::ignored},
        {{'P', 'G'}, S::numbers, &I::ignored},
        {{'R', 'P'}, S::numbers, &I::ignored},
        {{'Q', 'L'}, S::numbers, &I::ignored},
        {{'F', 'I'}, S::numbers, &I::ignored},
        {{'F', 'N'}, S::numbers, &I::ignored},
        {{'C', 'F'}, S::numbers, &I::ignored},
        {{'L', 'M'}, S::numbers, &I::ignored},
        {{'U', 'L'}, S::numbers, &I::ul},
        {{'R', 'F'}, S::numbers, &I::rf},
        {{'A', 'C'}, S::numbers, &I::ignored},
    };
    return table;
  }

  // Null means that the name is not in the table; syntax() and instruction() both have to allow
  // for it.
  static const Handler* find(std::array<char, 2> name) {
    for (const Handler& handler : table()) {
      if (handler.name == name) return &handler;
    }
    return nullptr;
  }
};

// The reset gives the pens, line, fill, label and scaling defined values before a real frame is
// known.
HpglInterpreter::HpglInterpreter(HpglCanvas& canvas) : canvas_(canvas), parser_(*this) {
  reset(HpglFrame{});
}

// A name that is not in the table is read as taking numbers; instruction() then notes it instead
// of running it.
HpglSyntax HpglInterpreter::syntax(std::array<char, 2> name) const {
  const Handler* handler = Handler::find(name);
  return handler ? handler->syntax : HpglSyntax::numbers;
}

void HpglInterpreter::passed_over(const char* what, std::size_t bytes) {
  canvas_.note(std::string(what) + " (bytes)", static_cast<long>(bytes));
}

void HpglInterpreter::instruction(const HpglInstruction& instruction) {
  const Handler* handler = Handler::find(instruction.name);
  if (!handler) {
    // A long instruction can come in pieces. Noting the first alone counts an unknown instruction
    // once.
    if (instruction.first) {
      canvas_.note(std::string("HP-GL/2 ") + instruction.name[0] + instruction.name[1], 1);
    }
    return;
  }
  (this->*handler->run)(instruction);
}

void HpglInterpreter::ignored(const HpglInstruction&) {}

// The frame is set first because default_scaling() measures it, and the new Pen comes before
// default_state(), which sizes the widths and blacks by its pen count. The stroke gathered so far
// is still sent: its points and clip are already in page dots, so the new frame does not move it.
void HpglInterpreter::reset(const HpglFrame& frame) {
  frame_ = frame;
  flush_stroke();
  scaling_ = Scaling{};
  pen_ = Pen{};
  label_ = Label{};
  polygon_ = Polygon{};
  default_scaling();
  default_state();
}

// Goes on in a frame with the pens, line and fill kept from before. P1, P2, the user units and the
// window return to their defaults when the frame's place or size has changed, as P1 and P2 are
// measured from it. The pen comes in page dots and is converted last, under the new frame and
// scaling.
void HpglInterpreter::enter(const HpglFrame& frame, const HpglPoint* pen) {
  bool moved = frame.x != frame_.x || frame.y != frame_.y || frame.width != frame_.width ||
               frame.height != frame_.height || frame.plot_width != frame_.plot_width ||
               frame.plot_height != frame_.plot_height;
  frame_ = frame;
  if (moved) default_scaling();
  if (pen) pen_.at = from_dots(*pen);
}

// ps() acts when this flag is set, and reset() leaves the flag alone.
void HpglInterpreter::start_plotter_file(const HpglFrame& frame) {
  plotter_file_ = true;
  reset(frame);
}

// PS length, width: in a PCL job the picture frame sets the size and PS does nothing.
void HpglInterpreter::ps(const HpglInstruction& in) {
  if (!plotter_file_ || in.values.empty()) return;
  constexpr double kLargest = 100 * kPlotterUnitsPerInch;  // inches of roll paper
  constexpr double kLetterWidth = 8.5 * kPlotterUnitsPerInch;
  // Both sizes are held between 1 and 100 inches, so a length of 0 becomes one inch. A missing
  // width is taken as 8.5 inches.
  double length = std::clamp(in.values[0], kPlotterUnitsPerInch, kLargest);
  double width = std::clamp(value_or(in, 1, kLetterWidth), kPlotterUnitsPerInch, kLargest);
  flush_stroke();
  canvas_.plot_size(length * kDotsPerPlotterUnit, width * kDotsPerPlotterUnit);
}

// The parser is finished before the stroke is flushed, so that marks made while it finishes are
// sent too. The result is the pen's place in page dots, the form that enter() takes back.
HpglPoint HpglInterpreter::leave() {
  parser_.finish();
  flush_stroke();
  return to_dots(pen_.at);
}

// P1 and P2 at the frame's corners, in plotter units as RO turns them; no user units, no window.
void HpglInterpreter::default_scaling() {
  default_points();
  scaling_.type = -1;
  scaling_.window = false;
}

// A plot size of 0 stands for the frame's own size. Under a quarter turn the sides change places:
// a plot 2000 units wide and 1000 high has P2 at (2000, 1000) unturned, and at (1000, 2000) with
// RO 90 or 270.
void HpglInterpreter::default_points() {
  double plot_width = frame_.plot_width > 0 ? frame_.plot_width : frame_.width;
  double plot_height = frame_.plot_height > 0 ? frame_.plot_height : frame_.height;
  double w = plot_width / kDotsPerPlotterUnit;
  double h = plot_height / kDotsPerPlotterUnit;
  bool turned = scaling_.rotation == 90 || scaling_.rotation == 270;
  scaling_.p1 = {0, 0};
  scaling_.p2 = {std::round(turned ? h : w), std::round(turned ? w : h)};
}

// The defaults that DF, IN and reset() share. P1, P2, the rotation, the pen's place and number and
// the pen count are left as they are, and the widths and blacks are refilled to that count. The
// stroke goes out before line_ is replaced, because flush_stroke() dashes it by the line type then
// in force.
void HpglInterpreter::default_state() {
  flush_stroke();
  pen_.down = false;
  pen_.relative = false;
  pen_.relative_widths = false;
  pen_.widths.assign(static_cast<std::size_t>(pen_.pens), kDefaultPenWidth);
  pen_.blacks.assign(static_cast<std::size_t>(pen_.pens), 1.0f);
  // Pen 0 draws white and the others black until PC says otherwise.
  pen_.blacks[0] = 0;
  pen_.screen = 1;
  pen_.colour_range = {0, 255, 0, 255, 0, 255};
  line_ = Line{};
  fill_ = Fill{};
  unsigned char terminator = 0x03;
  Font standard = Font{};
  label_.terminator = terminator;
  label_.print_terminator = false;
  label_.origin = 1;
  label_.run = {1, 0};
  label_.relative_direction = false;
  label_.path = 0;
  label_.size_given = false;
  label_.slant = 0;
  label_.extra_space = label_.extra_line = 0;
  label_.transparent_data = false;
  label_.standard = label_.alternate = standard;
  label_.alternate_selected = false;
  polygon_ = Polygon{};
  scaling_.type = -1;
  scaling_.window = false;
}

void HpglInterpreter::in(const HpglInstruction&) {
  flush_stroke();
  // Cleared before default_scaling(), which would otherwise swap P2's sides for the old turn.
  scaling_.rotation = 0;
  default_scaling();
  default_state();
  pen_.number = 1;
  pen_.at = {0, 0};
  label_.carriage_return = pen_.at;
}

void HpglInterpreter::df(const HpglInstruction&) { default_state(); }

// Coordinates.

double HpglInterpreter::dots_per_plotter_unit() const { return kDotsPerPlotterUnit; }

// Turns user units into plotter units by the last SC. Type 0 stretches each axis by itself so that
// the limits fall on P1 and P2, and type 1 uses one scale for both. Type 2 puts (xmin, ymin) at P1
// and reads xmax and ymax as plotter units per user unit. With no scaling, type -1, the figures
// pass through unchanged.
HpglPoint HpglInterpreter::to_plotter(double x, double y) const {
  const Scaling& s = scaling_;
  switch (s.type) {
    case 0:
    case 1: {
      double dx = s.xmax - s.xmin;
      double dy = s.ymax - s.ymin;
      if (dx == 0 || dy == 0) return {x, y};
      double fx = (s.p2.x - s.p1.x) / dx;
      double fy = (s.p2.y - s.p1.y) / dy;
      double ox = s.p1.x;
      double oy = s.p1.y;
      if (s.type == 1) {
        // The smaller scale fits both axes, and the room left over is shared out by percentage.
        // With P1 (0, 0), P2 (1000, 500) and limits of 0 to 100 both ways, the scales are 10 and
        // 5, so 5 is used. That leaves 500 spare in x, and a left share of 50 starts the drawing
        // at x 250.
        double f = std::min(std::abs(fx), std::abs(fy));
        double spare_x = std::abs(s.p2.x - s.p1.x) - f * std::abs(dx);
        double spare_y = std::abs(s.p2.y - s.p1.y) - f * std::abs(dy);
        ox += std::copysign(spare_x * s.left / 100, fx);
        oy += std::copysign(spare_y * s.bottom / 100, fy);
        fx = std::copysign(f, fx);
        fy = std::copysign(f, fy);
      }
      return {ox + (x - s.xmin) * fx, oy + (y - s.ymin) * fy};
    }
    case 2:
      return {s.p1.x + (x - s.xmin) * s.xmax, s.p1.y + (y - s.ymin) * s.ymax};
    default:
      return {x, y};
  }
}

// An offset must be scaled but not shifted, so the place of (0, 0) is taken away. With x from 0 to
// 100 laid over 200 to 1200, an offset of 5 gives 250 - 200 = 50.
HpglPoint HpglInterpreter::to_plotter_relative(double dx, double dy) const {
  HpglPoint origin = to_plotter(0, 0);
  HpglPoint to = to_plotter(dx, dy);
  return {to.x - origin.x, to.y - origin.y};
}

// Turns the point within the plot, fits the plot to the frame, then flips y, as plotter units grow
// upwards and page dots downwards. On a plot 1000 by 500 turned by 90, P2 is (500, 1000) and goes
// to u = (1000 - 1000, 500), the top left corner.
HpglPoint HpglInterpreter::to_dots(HpglPoint p) const {
  double plot_width = frame_.plot_width > 0 ? frame_.plot_width : frame_.width;
  double plot_height = frame_.plot_height > 0 ? frame_.plot_height : frame_.height;
  double w = plot_width / kDotsPerPlotterUnit;
  double h = plot_height / kDotsPerPlotterUnit;
  HpglPoint u = p;
  switch (scaling_.rotation) {
    case 90:
      u = {w - p.y, p.x};
      break;
    case 180:
      u = {w - p.x, h - p.y};
      break;
    case 270:
      u = {p.y, h - p.x};
      break;
    default:
      break;
  }
  double sx = frame_.width / plot_width;
  double sy = frame_.height / plot_height;
  return {frame_.x + u.x * kDotsPerPlotterUnit * sx,
          frame_.y + frame_.height - kBottomRow - u.y * kDotsPerPlotterUnit * sy};
}

// Undoes to_dots() without repeating its cases. The places of the origin and of one unit along
// each axis give a 2 by 2 matrix, which is solved by Cramer's rule, so a change to the turns or
// the fit in to_dots() carries over as long as the mapping stays linear.
HpglPoint HpglInterpreter::from_dots(HpglPoint dots) const {
  HpglPoint origin = to_dots({0, 0});
  HpglPoint ex = to_dots({1, 0});
  HpglPoint ey = to_dots({0, 1});
  double ax = ex.x - origin.x, ay = ex.y - origin.y;
  double bx = ey.x - origin.x, by = ey.y - origin.y;
  double det = ax * by - ay * bx;
  // An axis has collapsed to nothing, so there is no inverse to work out.
  if (det == 0) return {0, 0};
  double dx = dots.x - origin.x, dy = dots.y - origin.y;
  return {(dx * by - dy * bx) / det, (ax * dy - ay * dx) / det};
}

// The area in page dots common to the frame, the printable area and the IW window. Turning and the
// flip of y can swap the window's corners, hence the min and max of each pair. Areas that do not
// meet give a width or height of 0, not a negative one.
Rectangle HpglInterpreter::clip() const {
  double left = std::max(frame_.x, frame_.printable.x);
  double top = std::max(frame_.y, frame_.printable.y);
  double right = std::min(frame_.x + frame_.width, frame_.printable.x + frame_.printable.width);
  double bottom = std::min(frame_.y + frame_.height, frame_.printable.y + frame_.printable.height);
  if (scaling_.window) {
    HpglPoint a = to_dots(scaling_.window_low);
    HpglPoint b = to_dots(scaling_.window_high);
    left = std::max(left, std::min(a.x, b.x));
    right = std::min(right, std::max(a.x, b.x));
    top = std::max(top, std::min(a.y, b.y));
    bottom = std::min(bottom, std::max(a.y, b.y));
  }
  return {left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
}

void HpglInterpreter::ip(const HpglInstruction& in) {
  if (in.values.empty()) {
    default_points();
    return;
  }
  HpglPoint p1{std::round(in.values[0]), std::round(value_or(in, 1, 0))};
  // When P1 is given alone, P2 moves with it and the distance between them stays. With P1 (0, 0)
  // and P2 (1000, 800), IP 100,50 moves P2 to (1100, 850).
  HpglPoint shift{p1.x - scaling_.p1.x, p1.y - scaling_.p1.y};
  scaling_.p1 = p1;
  if (in.values.size() >= 4) {
    scaling_.p2 = {std::round(in.values[2]), std::round(in.values[3])};
  } else {
    scaling_.p2 = {scaling_.p2.x + shift.x, scaling_.p2.y + shift.y};
  }
}

void HpglInterpreter::ir(const HpglInstruction& in) {
  double plot_width = frame_.plot_width > 0 ? frame_.plot_width : frame_.width;
  double plot_height = frame_.plot_height > 0 ? frame_.plot_height : frame_.height;
  bool turned = scaling_.rotation == 90 || scaling_.rotation == 270;
  double w = (turned ? plot_height : plot_width) / kDotsPerPlotterUnit;
  double h = (turned ? plot_width : plot_height) / kDotsPerPlotterUnit;
  if (in.values.empty()) {
    default_points();
    return;
  }
  // Percentages of the plot as it is turned: on 2000 by 1000 units, 25,25,75,75 puts P1 at (500,
  // 250) and P2 at (1500, 750).
  HpglPoint p1{std::round(in.values[0] * w / 100), std::round(value_or(in, 1, 0) * h / 100)};
  HpglPoint shift{p1.x - scaling_.p1.x, p1.y - scaling_.p1.y};
  scaling_.p1 = p1;
  if (in.values.size() >= 4) {
    scaling_.p2 = {std::round(in.values[2] * w / 100), std::round(in.values[3] * h / 100)};
  } else {
    scaling_.p2 = {scaling_.p2.x + shift.x, scaling_.p2.y + shift.y};
  }
}

void HpglInterpreter::sc(const HpglInstruction& in) {
  if (in.values.size() < 4) {
    scaling_.type = -1;
    return;
  }
  int type = static_cast<int>(value_or(in, 4, 0));
  if (type < 0 || type > 2) return;
  // Equal limits leave no range to divide by, and a factor of 0 would flatten an axis. Such an SC
  // is passed over and the earlier scaling stays.
  if (type != 2 && (in.values[0] == in.values[1] || in.values[2] == in.values[3])) return;
  if (type == 2 && (in.values[1] == 0 || in.values[3] == 0)) return;
  scaling_.type = type;
  scaling_.xmin = in.values[0];
  scaling_.xmax = in.values[1];
  scaling_.ymin = in.values[2];
  scaling_.ymax = in.values[3];
  scaling_.left = type == 1 ? std::clamp(value_or(in, 5, 50), 0.0, 100.0) : 50;
  scaling_.bottom = type == 1 ? std::clamp(value_or(in, 6, 50), 0.0, 100.0) : 50;
}

void HpglInterpreter::iw(const HpglInstruction& in) {
  // A stroke keeps the clip it began with, so it ends here and the next draw picks up the new
  // window.
  flush_stroke();
  if (in.values.size() < 4) {
    scaling_.window = false;
    return;
  }
  scaling_.window = true;
  // Kept in plotter units: a later SC does not move the window, while a later RO turns it with the
  // plot.
  scaling_.window_low = to_plotter(in.values[0], in.values[1]);
  scaling_.window_high = to_plotter(in.values[2], in.values[3]);
}

void HpglInterpreter::ro(const HpglInstruction& in) {
  int angle = static_cast<int>(value_or(in, 0, 0));
  if (angle != 0 && angle != 90 && angle != 180 && angle != 270) return;
  flush_stroke();
  // The pen stays at the same spot on the page. Its place is taken in dots under the old turn and
  // converted back under the new one, so the rotation must change between the two conversions.
  HpglPoint pen = to_dots(pen_.at);
  scaling_.rotation = angle;
  default_points();
  pen_.at = from_dots(pen);
}

// The pen.

double HpglInterpreter::diagonal() const {
  return std::hypot(scaling_.p2.x - scaling_.p1.x, scaling_.p2.y - scaling_.p1.y);
}

double HpglInterpreter::pen_width_dots() const {
  // NP can leave fewer pens than the number selected, so the number is clamped before it is used
  // as an index: with four pens left, pen 7 draws with pen 3's width.
  auto pen = static_cast<std::size_t>(std::clamp(pen_.number, 0, pen_.pens - 1));
  double width = pen < pen_.widths.size() ? pen_.widths[pen] : kDefaultPenWidth;
  // A relative width is a percentage of the distance from P1 to P2. With P1 (0, 0) and P2 (3000,
  // 4000) the distance is 5000, and a width of 0.1 is 5 plotter units.
  if (pen_.relative_widths) return width / 100 * diagonal() * kDotsPerPlotterUnit;
  return width * kDotsPerMillimetre;
}

float HpglInterpreter::pen_black() const {
  auto pen = static_cast<std::size_t>(std::clamp(pen_.number, 0, pen_.pens - 1));
  return pen < pen_.blacks.size() ? pen_.blacks[pen] : 1.0f;
}

// An empty path with the line style, width, shade and clip of this moment. start_stroke_figure()
// compares it with the stroke being gathered to see whether the two can share one path.
PathMark HpglInterpreter::styled_stroke() const {
  PathMark path;
  path.paint = PathPaint::stroke;
  path.cap = line_.cap;
  path.join = line_.join;
  path.miter_limit = static_cast<float>(line_.miter_limit);
  path.width = static_cast<float>(pen_width_dots());
  path.black = pen_black() * pen_.screen;
  path.clip = clip();
  return path;
}

// SV type, option: lines screened to a shade (1), a user fill's (2), or PCL's patterns' grey.
void HpglInterpreter::sv(const HpglInstruction& in) {
  flush_stroke();
  int type = static_cast<int>(value_or(in, 0, 0));
  double option = value_or(in, 1, 1);
  // Solid unless a case below applies; a user fill that is not defined stays solid too.
  pen_.screen = 1;
  if (type == 1) pen_.screen = static_cast<float>(std::clamp(option, 0.0, 100.0) / 100);
  if (type == 2) {
    auto index = static_cast<std::size_t>(std::clamp(static_cast<int>(option), 0, 8));
    if (user_fills_.defined[index]) pen_.screen = user_fills_.black[index];
  }
  if (type == 21 || type == 22) pen_.screen = 0.5f;
}

// CR: the values that PC's black and white are for each of red, green and blue.
void HpglInterpreter::cr(const HpglInstruction& in) {
  pen_.colour_range = {0, 255, 0, 255, 0, 255};
  // CR with fewer than six values restores the range of 0 to 255.
  if (in.values.size() < 6) return;
  for (std::size_t i = 0; i < 6; ++i) pen_.colour_range[i] = in.values[i];
}

void HpglInterpreter::flush_stroke() {
  // Cleared even when there is nothing to send, so that after any flush the next draw opens a new
  // figure at the pen.
  stroke_figure_open_ = false;
  if (stroke_.figures.empty()) return;
  // Dashes are cut here, over the whole path at once, by the line type in force now. Until then
  // the stroke holds plain points.
  if (!line_.solid) stroke_ = dashed(stroke_);
  if (!canvas_.add_path(std::move(stroke_)))
    canvas_.note("HP-GL/2 lines beyond the page's limit", 1);
  stroke_ = PathMark{};
}

// Figures of one style are gathered into a single path. If the style or the clip differs, or the
// path is full, the old path goes out first. The pen's place becomes the figure's first point, and
// a figure left with just that point is the dot that coordinates() asks for.
void HpglInterpreter::start_stroke_figure() {
  PathMark style = styled_stroke();
  bool same = !stroke_.figures.empty() && stroke_.cap == style.cap && stroke_.join == style.join &&
              stroke_.width == style.width && stroke_.black == style.black &&
              stroke_.miter_limit == style.miter_limit && stroke_.clip.x == style.clip.x &&
              stroke_.clip.y == style.clip.y && stroke_.clip.width == style.clip.width &&
              stroke_.clip.height == style.clip.height && stroke_.points.size() < kMaxStrokePoints;
  if (!same) {
    flush_stroke();
    stroke_ = std::move(style);
  }
  HpglPoint at = to_dots(pen_.at);
  stroke_.figures.push_back({static_cast<std::uint32_t>(stroke_.points.size()), 1, false});
  stroke_.points.push_back({static_cast<float>(at.x), static_cast<float>(at.y)});
  stroke_figure_open_ = true;
}

void HpglInterpreter::move_to(HpglPoint to, bool draw) {
  // While a polygon is on, points go to it in page dots and no stroke is made. The pen's place is
  // added as a figure's first point when a draw follows, so a run of moves adds nothing.
  if (polygon_.on) {
    if (draw) {
      if (!polygon_.figure_open) add_to_polygon(to_dots(pen_.at), true);
      add_to_polygon(to_dots(to), false);
    } else {
      polygon_.figure_open = false;
    }
    pen_.at = to;
    return;
  }
  if (draw) {
    if (!stroke_figure_open_) start_stroke_figure();
    add_stroke_point(to_dots(to));
  } else {
    stroke_figure_open_ = false;
  }
  // Updated last, because a figure opened above has to begin where the pen was.
  pen_.at = to;
}

void HpglInterpreter::add_stroke_point(HpglPoint dots) {
  stroke_.points.push_back({static_cast<float>(dots.x), static_cast<float>(dots.y)});
  ++stroke_.figures.back().count;
  // Flushing closes the figure. move_to() then puts the pen on this same point, so the next draw
  // goes on from here without a gap.
  if (stroke_.points.size() >= kMaxStrokePoints) flush_stroke();
}

// The shared work of PA, PR, PU and PD. Each pair is converted, added to the pen's place when
// relative, and drawn or moved to by the pen's state. PU and PD pass in the mode already set, so
// it is PA and PR that change it.
void HpglInterpreter::coordinates(const HpglInstruction& in, bool relative) {
  if (in.first) pen_.relative = relative;
  // A last value without a partner is dropped.
  for (std::size_t i = 0; i + 1 < in.values.size(); i += 2) {
    HpglPoint to = relative ? to_plotter_relative(in.values[i], in.values[i + 1])
                            : to_plotter(in.values[i], in.values[i + 1]);
    if (relative) to = {pen_.at.x + to.x, pen_.at.y + to.y};
    move_to(to, pen_.down);
  }
  // A dot where the pen goes down with nowhere to go.
  if (in.first && !in.more && in.values.empty() && pen_.down && !polygon_.on &&
      !stroke_figure_open_) {
    start_stroke_figure();
  }
}

void HpglInterpreter::pa(const HpglInstruction& in) { coordinates(in, false); }
void HpglInterpreter::pr(const HpglInstruction& in) { coordinates(in, true); }

void HpglInterpreter::pu(const HpglInstruction& in) {
  pen_.down = false;
  // Closed here because PU may come without coordinates, and the next PD must still begin a new
  // figure.
  stroke_figure_open_ = false;
  if (polygon_.on) polygon_.figure_open = false;
  coordinates(in, pen_.relative);
}

void HpglInterpreter::pd(const HpglInstruction& in) {
  pen_.down = true;
  coordinates(in, pen_.relative);
}

// Turns the decoder's steps into the same moves as the plain instructions. A piece may end inside
// a number, so the decoder starts afresh on the first piece and carries its state over the rest.
// The list of steps is cleared for each piece.
void HpglInterpreter::pe(const HpglInstruction& in) {
  if (in.first) encoded_.start();
  encoded_steps_.clear();
  encoded_.feed(in.text, encoded_steps_);
  for (const EncodedStep& step : encoded_steps_) {
    if (step.kind == EncodedStep::Kind::pen) {
      HpglInstruction select;
      double pen = step.x;
      // The values point at a local variable, which is enough because sp() reads them before it
      // returns.
      select.values = {&pen, 1};
      sp(select);
      continue;
    }
    // A relative step counts from the pen, which move_to() has already advanced past the steps
    // before it.
    HpglPoint to = step.absolute ? to_plotter(step.x, step.y) : [&] {
      HpglPoint d = to_plotter_relative(step.x, step.y);
      return HpglPoint{pen_.at.x + d.x, pen_.at.y + d.y};
    }();
    bool draw = step.kind == EncodedStep::Kind::draw;
    if (!draw) {
      stroke_figure_open_ = false;
      if (polygon_.on) polygon_.figure_open = false;
    }
    move_to(to, draw);
    // The pen is left as the last step used it, so a PA after PE draws if that step drew.
    pen_.down = draw;
  }
  // The decoder counts over the whole instruction, so the total is noted once, after its last
  // piece.
  if (!in.more && encoded_.garbage() > 0) {
    canvas_.note("HP-GL/2 PE bytes that mean nothing", static_cast<long>(encoded_.garbage()));
  }
}

// The width is in the unit WU chose, millimetres or a percentage. A second value picks one pen,
// and without it each pen gets the width. A negative width or a pen out of range changes nothing.
void HpglInterpreter::pw(const HpglInstruction& in) {
  double width = value_or(in, 0, pen_.relative_widths ? 0.1 : kDefaultPenWidth);
  if (width < 0) return;
  if (in.values.size() >= 2) {
    int pen = static_cast<int>(in.values[1]);
    if (pen >= 0 && pen < pen_.pens) pen_.widths[static_cast<std::size_t>(pen)] = width;
    return;
  }
  std::fill(pen_.widths.begin(), pen_.widths.end(), width);
}

void HpglInterpreter::wu(const HpglInstruction& in) {
  pen_.relative_widths = value_or(in, 0, 0) == 1;
  // The widths kept so far are in the other unit, where 0.35 millimetres would read as 0.35
  // percent, so they are replaced by the new unit's default.
  std::fill(pen_.widths.begin(), pen_.widths.end(), pen_.relative_widths ? 0.1 : kDefaultPenWidth);
}

void HpglInterpreter::la(const HpglInstruction& in) {
  if (in.values.empty()) {
    line_.cap = LineCap::butt;
    line_.join = LineJoin::miter;
    line_.miter_limit = 5;
    return;
  }
  // Values come in pairs of a kind and its setting: 1,2 sets square ends and 2,5 bevelled corners.
  // Unknown kinds are skipped.
  for (std::size_t i = 0; i + 1 < in.values.size(); i += 2) {
    int kind = static_cast<int>(in.values[i]);
    double v = in.values[i + 1];
    int value = static_cast<int>(v);
    if (kind == 1) {
      line_.cap = value == 2 ? LineCap::square : value >= 3 ? LineCap::round : LineCap::butt;
    } else if (kind == 2) {
      line_.join = value == 3 || value == 4 ? LineJoin::round
                   : value >= 5             ? LineJoin::bevel
                                            : LineJoin::miter;
    } else if (kind == 3) {
      line_.miter_limit = std::max(1.0, v);
    }
  }
}

void HpglInterpreter::lt(const HpglInstruction& in) {
  if (in.values.empty()) {
    line_.solid = true;
    return;
  }
  int type = static_cast<int>(in.values[0]);
  if (type < -8 || type > 8) return;
  // Points already gathered would be dashed by the new type if they were not sent first.
  flush_stroke();
  line_.solid = false;
  line_.type = type;
  // A missing or non-positive length keeps the last one.
  if (in.values.size() >= 2 && in.values[1] > 0) line_.pattern_length = in.values[1];
  line_.absolute_length = value_or(in, 2, 0) == 1;
}

// Values left out keep what an earlier FT set, so FT3 after FT3,80,45 hatches with the same
// spacing and angle. An unknown type leaves the fill as it was, and FT alone selects type 1.
void HpglInterpreter::ft(const HpglInstruction& in) {
  int type = static_cast<int>(value_or(in, 0, 1));
  switch (type) {
    case 1:
    case 2:
      fill_.type = type;
      return;
    case 3:
    case 4:
      fill_.type = type;
      if (in.values.size() >= 2 && in.values[1] >= 0) fill_.spacing = in.values[1];
      if (in.values.size() >= 3) fill_.angle = in.values[2];
      return;
    case 10:
      fill_.type = type;
      if (in.values.size() >= 2) fill_.shade = std::clamp(in.values[1], 0.0, 100.0);
      return;
    case 11:
      fill_.type = type;
      if (in.values.size() >= 2) fill_.user_pattern = static_cast<int>(in.values[1]);
      return;
    case 21:
    case 22:
      fill_.type = type;
      return;
    default:
      return;
  }
}

// SP without a number selects pen 0, which is white by default.
void HpglInterpreter::sp(const HpglInstruction& in) {
  // Clamped as a number first: an encoded polyline's pen need not fit an int.
  pen_.number = static_cast<int>(std::clamp(value_or(in, 0, 0), 0.0, pen_.pens - 1.0));
}

void HpglInterpreter::np(const HpglInstruction& in) {
  int pens = static_cast<int>(value_or(in, 0, 8));
  // At least two pens keep the index of pen 0 valid in default_state(), and the upper limit bounds
  // the two lists.
  if (pens < 2 || pens > kMaxPens) return;
  pen_.pens = pens;
  // Pens below the new count keep their width and shade.
  pen_.widths.resize(static_cast<std::size_t>(pens), kDefaultPenWidth);
  pen_.blacks.resize(static_cast<std::size_t>(pens), 1.0f);
}

// A pen's colour as the grey of its brightness: black and white print no colour.
void HpglInterpreter::pc(const HpglInstruction& in) {
  if (in.values.empty()) {
    for (std::size_t pen = 0; pen < pen_.blacks.size(); ++pen) pen_.blacks[pen] = pen == 0 ? 0 : 1;
    return;
  }
  int pen = static_cast<int>(in.values[0]);
  if (pen < 0 || pen >= pen_.pens) return;
  if (in.values.size() < 4) {
    pen_.blacks[static_cast<std::size_t>(pen)] = pen == 0 ? 0.0f : 1.0f;
    return;
  }
  const std::array<double, 6>& range = pen_.colour_range;
  // Places a value between the range's black and white as 0 to 1; a range of no size counts as
  // black, since it cannot be divided by.
  auto share = [&](std::size_t c) {
    double black = range[2 * c], white = range[2 * c + 1];
    return white == black ? 0.0 : (in.values[c + 1] - black) / (white - black);
  };
  // Green weighs most and blue least. In the range 0 to 255, a red of 255,0,0 has a light of 0.3
  // and prints as 0.7 black. The clamp holds values outside the range to black or white.
  double light = 0.3 * share(0) + 0.59 * share(1) + 0.11 * share(2);
  pen_.blacks[static_cast<std::size_t>(pen)] = static_cast<float>(1 - std::clamp(light, 0.0, 1.0));
}

}  // namespace pclrender
