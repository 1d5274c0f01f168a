// HP-GL/2 labels: their text, characters, size, direction and origin, drawn in the stick font.
#include <algorithm>
#include <cmath>

#include "pclrender/hpgl_interpreter.h"
#include "pclrender/stick_font.h"
#include "pclrender/symbol_set.h"

namespace pclrender {
namespace {

constexpr double kPlotterUnitsPerCentimetre = 400;
constexpr double kPlotterUnitsPerPoint = HpglInterpreter::kPlotterUnitsPerInch / 72;
constexpr double kCapHeightOfPoints = 2.0 / 3;  // of a font's height in points
constexpr double kCellOfWidth = 1.5;            // a character's advance, of its width
constexpr double kLineOfHeight = 2;             // a line's spacing, of the cap height
constexpr double kStackOfHeight = 1.5;          // a character's step in a vertical label
constexpr double kStrokeOfHeight = 0.06;        // an outline typeface's weight drawn as a stroke
constexpr double kMinusOfWidth = 0.6;           // a figure's body, of the stick font's minus
constexpr int kStickTypeface = 48;
constexpr int kArcTypeface = 50;
constexpr double kLabelDotsPerPlotterUnit = kDotsPerInch / HpglInterpreter::kPlotterUnitsPerInch;

double value_or(const HpglInstruction& in, std::size_t i, double otherwise) {
  return i < in.values.size() ? in.values[i] : otherwise;
}

}  // namespace

const HpglInterpreter::Font& HpglInterpreter::font() const {
  return label_.alternate_selected ? label_.alternate : label_.standard;
}

// The character's advance in plotter units.
double HpglInterpreter::character_width() const {
  if (label_.size_given) {
    double width = label_.relative_size ? label_.width / 100 * (scaling_.p2.x - scaling_.p1.x)
                                        : label_.width * kPlotterUnitsPerCentimetre;
    return width * kCellOfWidth;
  }
  return kPlotterUnitsPerInch / std::max(0.1, font().pitch);
}

double HpglInterpreter::character_height() const {
  if (label_.size_given) {
    return label_.relative_size ? label_.height / 100 * (scaling_.p2.y - scaling_.p1.y)
                                : label_.height * kPlotterUnitsPerCentimetre;
  }
  return font().height * kPlotterUnitsPerPoint * kCapHeightOfPoints;
}

void HpglInterpreter::lb(const HpglInstruction& in) {
  if (in.first) {
    label_.text.clear();
    label_.carriage_return = pen_.at;
  }
  std::size_t room = kMaxLabel - label_.text.size();
  if (in.text.size() > room)
    canvas_.note("HP-GL/2 label characters beyond the longest label",
                 static_cast<long>(in.text.size() - room));
  label_.text.append(in.text.begin(),
                     in.text.begin() + static_cast<std::ptrdiff_t>(std::min(room, in.text.size())));
  if (in.ended && label_.print_terminator && label_.text.size() < kMaxLabel) {
    label_.text.push_back(static_cast<char>(label_.terminator));
  }
  if (!in.more) draw_label();
}

// The label's lines, each placed by the label origin from the pen, as strokes of the font.
// SO and SI in the text shift to the alternate font and back; each keeps its own size.
void HpglInterpreter::draw_label() {
  flush_stroke();
  if (polygon_.on) return;
  struct Metrics {
    double space = 0;   // a fixed character's advance
    double body = 0;    // its width without spacing
    double height = 0;  // of capitals
    double sx = 0, sy = 0;
    bool proportional = false;
    bool stick = true;
    double inset = 0;  // of the glyph from the baseline and the cap height
  };
  auto metrics = [&] {
    Metrics m;
    double advance = character_width();
    m.height = character_height();
    m.proportional = font().proportional;
    m.stick = font().typeface == kStickTypeface || font().typeface == kArcTypeface;
    m.space = advance * (1 + label_.extra_space);
    m.body = advance / kCellOfWidth;
    m.sx = m.proportional && !label_.size_given ? m.height / kStickCapHeight
                                                : m.body / kStickBodyWidth;
    // An outline typeface's ink, stroke and all, stands as high as its capitals.
    m.inset = m.stick ? 0 : m.height * kStrokeOfHeight / 2;
    m.sy = (m.height - 2 * m.inset) / kStickCapHeight;
    return m;
  };
  auto glyph_of = [&](unsigned char c) {
    return stick_glyph(symbol_to_unicode(symbol_set_from_id(font().symbol_set), c));
  };
  auto glyph_advance = [&](const Metrics& m, unsigned char c) {
    if (!m.proportional) return m.space;
    const StickGlyph* glyph = glyph_of(c);
    if (!glyph) return m.space;
    // A minus takes a figure's width, as in the printer's faces: the stick font's is wider.
    float advance = glyph == stick_glyph('-') ? stick_glyph('0')->advance : glyph->advance;
    return advance * m.sx * (1 + label_.extra_space);
  };
  // Direction of the text and of "up", in plotter units; DV stacks or reverses the characters.
  HpglPoint run = label_.run;
  if (label_.relative_direction) {
    run = {run.x * (scaling_.p2.x - scaling_.p1.x), run.y * (scaling_.p2.y - scaling_.p1.y)};
  }
  double length = std::hypot(run.x, run.y);
  run = length > 0 ? HpglPoint{run.x / length, run.y / length} : HpglPoint{1, 0};
  HpglPoint up{-run.y, run.x};
  bool vertical = label_.path == 1 || label_.path == 3;
  double sense = label_.path == 2 || label_.path == 3 ? -1 : 1;
  HpglPoint step =
      vertical ? HpglPoint{-up.x * sense, -up.y * sense} : HpglPoint{run.x * sense, run.y * sense};
  HpglPoint down = vertical ? HpglPoint{-run.x, -run.y} : HpglPoint{-up.x, -up.y};

  // The extent of the line from `from` along `step`, for origins that centre or right-align it.
  auto line_width = [&](std::size_t from) {
    bool saved = label_.alternate_selected;
    double width = 0;
    double last_gap = 0;
    for (std::size_t i = from; i < label_.text.size(); ++i) {
      auto c = static_cast<unsigned char>(label_.text[i]);
      if (c == '\r' || c == '\n') break;
      if (c == 0x0E || c == 0x0F) label_.alternate_selected = c == 0x0E;
      if (c < 0x20) continue;
      Metrics m = metrics();
      double cell = vertical ? m.height * kStackOfHeight : glyph_advance(m, c);
      width += cell;
      last_gap = vertical ? cell - m.height : m.proportional ? 0 : m.space - m.body;
    }
    label_.alternate_selected = saved;
    // Right to left, the space after each character lies to its left: the label's last.
    return sense < 0 && !vertical ? width : width - last_gap;
  };
  int origin = label_.origin;
  bool offset = origin > 10;
  int place = offset ? origin - 10 : origin;
  if (place < 1 || place > 9) place = 1;
  int column = (place - 1) / 3;  // 0 left, 1 centre, 2 right
  int row = (place - 1) % 3;     // 0 baseline, 1 half height, 2 top
  Metrics first = metrics();
  auto origin_shift = [&](std::size_t from) {
    // Right to left, the origin still places the label's own left end: its last character.
    double width = line_width(from);
    double along = sense < 0 && !vertical ? -width * (2 - column) / 2 : -width * column / 2;
    double across = -first.height * row / 2;
    if (offset) {
      along += (1 - column) * first.body / 2;
      across += (1 - row) * first.height / 2;
    }
    return HpglPoint{step.x * along / std::max(1e-9, std::hypot(step.x, step.y)) + up.x * across,
                     step.y * along / std::max(1e-9, std::hypot(step.x, step.y)) + up.y * across};
  };

  PathMark path;
  auto restyle = [&](const Metrics& m) {
    if (!path.figures.empty() && !canvas_.add_path(std::move(path))) {
      canvas_.note("HP-GL/2 labels beyond the page's limit", 1);
    }
    path = styled_stroke();
    path.cap = LineCap::round;
    path.join = LineJoin::round;
    if (!m.stick)
      path.width = static_cast<float>(m.height * kStrokeOfHeight * kLabelDotsPerPlotterUnit);
  };
  Metrics m = first;
  restyle(m);
  HpglPoint line_start = pen_.at;
  HpglPoint at = pen_.at;
  HpglPoint shift = origin_shift(0);
  const StickGlyph* minus = stick_glyph('-');
  auto add_glyph = [&](const StickGlyph& glyph, double cell) {
    double centre = m.proportional ? cell / 2 : cell / 2 - (m.space - m.body) / 2;
    if (vertical) centre = m.body / 2;
    // In a proportional face the stick font's wide minus is drawn a figure wide.
    double sx = m.proportional && &glyph == minus ? m.sx * kMinusOfWidth : m.sx;
    for (const auto& stroke : glyph.strokes) {
      path.figures.push_back({static_cast<std::uint32_t>(path.points.size()),
                              static_cast<std::uint32_t>(stroke.size()), false});
      for (const StickGlyph::Point& p : stroke) {
        double u = centre + p.x * sx + p.y * m.sy * label_.slant;
        double v = m.inset + p.y * m.sy;
        HpglPoint plotter{at.x + shift.x + u * run.x + v * up.x,
                          at.y + shift.y + u * run.y + v * up.y};
        HpglPoint d = to_dots(plotter);
        path.points.push_back({static_cast<float>(d.x), static_cast<float>(d.y)});
      }
    }
  };
  for (std::size_t i = 0; i < label_.text.size(); ++i) {
    auto c = static_cast<unsigned char>(label_.text[i]);
    double line = m.height * kLineOfHeight * (1 + label_.extra_line);
    switch (c) {
      case '\r':
        at = line_start;
        continue;
      case '\n':
        line_start = {line_start.x + line * down.x, line_start.y + line * down.y};
        at = {at.x + line * down.x, at.y + line * down.y};
        shift = origin_shift(i + 1);
        continue;
      case '\b':
        at = {at.x - m.space * step.x, at.y - m.space * step.y};
        continue;
      case 0x0E:
      case 0x0F:
        label_.alternate_selected = c == 0x0E;
        m = metrics();
        restyle(m);
        continue;
      default:
        break;
    }
    if (c < 0x20 && !label_.transparent_data) continue;
    double cell = vertical ? m.height * kStackOfHeight : glyph_advance(m, c);
    // Right to left, the character stands in the cell before the pen.
    if (sense < 0 && !vertical) at = {at.x + cell * step.x, at.y + cell * step.y};
    if (const StickGlyph* glyph = glyph_of(c)) add_glyph(*glyph, cell);
    if (sense > 0 || vertical) at = {at.x + cell * step.x, at.y + cell * step.y};
  }
  pen_.at = at;
  label_.carriage_return = line_start;
  if (!path.figures.empty() && !canvas_.add_path(std::move(path))) {
    canvas_.note("HP-GL/2 labels beyond the page's limit", 1);
  }
}

void HpglInterpreter::dt(const HpglInstruction& in) {
  label_.terminator = in.text.empty() ? 0x03 : in.text[0];
  label_.print_terminator = value_or(in, 0, 1) == 0;
}

void HpglInterpreter::si(const HpglInstruction& in) {
  label_.size_given = in.values.size() >= 2;
  label_.relative_size = false;
  if (label_.size_given) {
    label_.width = in.values[0];
    label_.height = in.values[1];
  }
}

void HpglInterpreter::sr(const HpglInstruction& in) {
  label_.size_given = true;
  label_.relative_size = true;
  label_.width = value_or(in, 0, 0.75);
  label_.height = value_or(in, 1, 1.5);
}

void HpglInterpreter::di(const HpglInstruction& in) {
  label_.relative_direction = false;
  label_.run = {value_or(in, 0, 1), value_or(in, 1, 0)};
  if (label_.run.x == 0 && label_.run.y == 0) label_.run = {1, 0};
}

void HpglInterpreter::dr(const HpglInstruction& in) {
  label_.relative_direction = !in.values.empty();
  label_.run = {value_or(in, 0, 1), value_or(in, 1, 0)};
  if (label_.run.x == 0 && label_.run.y == 0) label_.run = {1, 0};
}

void HpglInterpreter::dv(const HpglInstruction& in) {
  int path = static_cast<int>(value_or(in, 0, 0));
  if (path >= 0 && path <= 3) label_.path = path;
}

void HpglInterpreter::lo(const HpglInstruction& in) {
  int origin = static_cast<int>(value_or(in, 0, 1));
  if ((origin >= 1 && origin <= 9) || (origin >= 11 && origin <= 19) || origin == 21) {
    label_.origin = origin == 21 ? 1 : origin;
  }
}

void HpglInterpreter::cp(const HpglInstruction& in) {
  double height = character_height();
  double space = character_width() * (1 + label_.extra_space);
  double line = height * kLineOfHeight * (1 + label_.extra_line);
  HpglPoint run = label_.run;
  double length = std::hypot(run.x, run.y);
  run = length > 0 ? HpglPoint{run.x / length, run.y / length} : HpglPoint{1, 0};
  HpglPoint up{-run.y, run.x};
  if (in.values.empty()) {
    pen_.at = {label_.carriage_return.x - line * up.x, label_.carriage_return.y - line * up.y};
    label_.carriage_return = pen_.at;
    return;
  }
  double spaces = std::clamp(value_or(in, 0, 0), -32768.0, 32767.0);
  double lines = std::clamp(value_or(in, 1, 0), -32768.0, 32767.0);
  pen_.at = {pen_.at.x + spaces * space * run.x - lines * line * up.x,
             pen_.at.y + spaces * space * run.y - lines * line * up.y};
  stroke_figure_open_ = false;
}

void HpglInterpreter::es(const HpglInstruction& in) {
  label_.extra_space = std::clamp(value_or(in, 0, 0), -32768.0, 32767.0);
  label_.extra_line = std::clamp(value_or(in, 1, 0), -32768.0, 32767.0);
}

void HpglInterpreter::sl(const HpglInstruction& in) {
  label_.slant = std::clamp(value_or(in, 0, 0), -100.0, 100.0);
}

void HpglInterpreter::td(const HpglInstruction& in) {
  label_.transparent_data = value_or(in, 0, 0) == 1;
}

// SD's and AD's pairs of a kind and its value: symbol set, spacing, pitch, height, typeface.
void HpglInterpreter::define_font(const HpglInstruction& in, Font& font) {
  if (in.values.empty()) {
    font = Font{};
    return;
  }
  for (std::size_t i = 0; i + 1 < in.values.size(); i += 2) {
    int kind = static_cast<int>(in.values[i]);
    double v = in.values[i + 1];
    if (kind == 1) font.symbol_set = static_cast<int>(v);
    if (kind == 2) font.proportional = v == 1;
    if (kind == 3 && v > 0) font.pitch = std::min(v, 32767.0);
    if (kind == 4 && v > 0) font.height = std::min(v, 32767.0);
    if (kind == 7) font.typeface = static_cast<int>(v);
  }
}

void HpglInterpreter::sd(const HpglInstruction& in) { define_font(in, label_.standard); }
void HpglInterpreter::ad(const HpglInstruction& in) { define_font(in, label_.alternate); }

void HpglInterpreter::ss(const HpglInstruction&) { label_.alternate_selected = false; }
void HpglInterpreter::sa(const HpglInstruction&) { label_.alternate_selected = true; }

}  // namespace pclrender
