#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "pclrender/hpgl_encoded.h"
#include "pclrender/hpgl_parser.h"
#include "pclrender/page.h"

namespace pclrender {

// What HP-GL/2 draws on: the PCL side's page.
class HpglCanvas {
 public:
  virtual ~HpglCanvas() = default;
  // False when the page holds no more; the path is then dropped.
  virtual bool add_path(PathMark&& path) = 0;
  virtual void note(const std::string& what, long times) = 0;
  // PS in a plotter file: the plot's size in dots, which its page takes.
  virtual void plot_size(double width, double height) = 0;
};

// Where HP-GL/2 draws, in the page's dots: the picture frame, and the plot size that its
// plotter units are scaled to fill (the frame's own size when none is given).
struct HpglFrame {
  double x = 0;  // the frame's top left corner on the sheet
  double y = 0;
  double width = 2400;
  double height = 3000;
  double plot_width = 0;  // 0: the frame's
  double plot_height = 0;
  Rectangle printable;
};

struct HpglPoint {
  double x = 0;
  double y = 0;
};

// Carries out HP-GL/2 instructions as a PCL 5 printer does in its vector graphics mode. The
// state lasts between entries from PCL, as the printer keeps it, until reset().
class HpglInterpreter : public HpglEvents {
 public:
  static constexpr std::size_t kMaxPolygonPoints = 100'000;
  static constexpr std::size_t kMaxLabel = 4096;
  static constexpr std::size_t kMaxStrokePoints = 512;
  static constexpr double kPlotterUnitsPerInch = 1016;

  explicit HpglInterpreter(HpglCanvas& canvas);

  // A new frame: the printer's state as after IN, and the default picture frame.
  void reset(const HpglFrame& frame);
  // Entering from PCL: the frame is as PCL left it; the pen at `pen` (dots) when given.
  void enter(const HpglFrame& frame, const HpglPoint* pen);
  // A plotter file with no PCL around it: PS sets its page.
  void start_plotter_file(const HpglFrame& frame);
  void feed(std::span<const unsigned char> bytes) { parser_.feed(bytes); }
  // Leaving for PCL: the pen's place on the sheet, in dots.
  HpglPoint leave();
  // The lines drawn so far go onto the page: it is about to be printed.
  void flush() { flush_stroke(); }

  HpglSyntax syntax(std::array<char, 2> name) const override;
  unsigned char label_terminator() const override { return label_.terminator; }
  void instruction(const HpglInstruction& instruction) override;
  void passed_over(const char* what, std::size_t bytes) override;

 private:
  struct Handler;  // a row of the instruction table

  struct Scaling {
    HpglPoint p1, p2;  // plotter units
    int type = -1;     // -1: off; 0 anisotropic, 1 isotropic, 2 point factor
    double xmin = 0, xmax = 1, ymin = 0, ymax = 1;
    double left = 50, bottom = 50;
    int rotation = 0;
    bool window = false;
    HpglPoint window_low, window_high;  // plotter units
  };
  struct Pen {
    HpglPoint at;  // plotter units
    bool down = false;
    bool relative = false;
    int number = 1;
    int pens = 8;
    bool relative_widths = false;
    std::vector<double> widths;  // millimetres, or per cent of the P1-P2 diagonal
    std::vector<float> blacks;   // of each pen
    std::array<double, 6> colour_range{0, 255, 0, 255, 0, 255};  // CR: black and white of each
    float screen = 1;  // SV: the share of ink that lines are screened to
  };
  struct Line {
    LineCap cap = LineCap::butt;
    LineJoin join = LineJoin::miter;
    double miter_limit = 5;
    bool solid = true;
    int type = 0;
    double pattern_length = 4;  // per cent of the P1-P2 diagonal
    bool absolute_length = false;
    bool adaptive = false;
    // The patterns of types 1 to 8: per cent of the length, drawn and left in turn.
    std::array<std::vector<double>, 9> patterns = default_patterns();
    static std::array<std::vector<double>, 9> default_patterns();
  };
  struct Fill {
    int type = 1;
    int user_pattern = 1;  // RF's index that FT 11 fills with
    double spacing = 0;    // plotter units; 0: 1 per cent of the diagonal
    double angle = 0;
    double shade = 100;
    bool even_odd = true;
  };
  // RF's patterns as the grey of their inked share: a black and white page draws them as shades.
  struct UserFills {
    static constexpr int kPatterns = 8;
    std::array<float, kPatterns + 1> black{};  // by index; 0 unused
    std::array<bool, kPatterns + 1> defined{};
    int index = 0;  // the pattern RF is defining
    long cells = 0;
    long inked = 0;
  };
  struct Font {  // as SD and AD define it
    int symbol_set = 277;
    bool proportional = false;
    double pitch = 9;
    double height = 11.5;  // points
    int typeface = 48;
  };
  struct Label {
    unsigned char terminator = 0x03;
    bool print_terminator = false;
    int origin = 1;
    HpglPoint run{1, 0};  // direction of the text
    bool relative_direction = false;
    int path = 0;  // DV: 0 to the right, 1 down, 2 to the left, 3 up
    bool size_given = false;
    bool relative_size = false;
    double width = 0;  // cm, or per cent of P2 - P1
    double height = 0;
    double slant = 0;
    double extra_space = 0;
    double extra_line = 0;
    bool transparent_data = false;
    Font standard, alternate;
    bool alternate_selected = false;
    HpglPoint carriage_return;  // plotter units
    std::string text;
  };
  struct Polygon {
    bool on = false;
    bool figure_open = false;
    bool overflowed = false;
    PathMark path;  // in dots
  };

  // Instruction handlers, in the order of the table.
  void in(const HpglInstruction& in);
  void df(const HpglInstruction& in);
  void ip(const HpglInstruction& in);
  void ir(const HpglInstruction& in);
  void sc(const HpglInstruction& in);
  void iw(const HpglInstruction& in);
  void ro(const HpglInstruction& in);
  void pa(const HpglInstruction& in);
  void pr(const HpglInstruction& in);
  void pu(const HpglInstruction& in);
  void pd(const HpglInstruction& in);
  void pe(const HpglInstruction& in);
  void aa(const HpglInstruction& in);
  void ar(const HpglInstruction& in);
  void at(const HpglInstruction& in);
  void rt(const HpglInstruction& in);
  void ci(const HpglInstruction& in);
  void bz(const HpglInstruction& in);
  void br(const HpglInstruction& in);
  void ea(const HpglInstruction& in);
  void er(const HpglInstruction& in);
  void ra(const HpglInstruction& in);
  void rr(const HpglInstruction& in);
  void wg(const HpglInstruction& in);
  void ew(const HpglInstruction& in);
  void pm(const HpglInstruction& in);
  void fp(const HpglInstruction& in);
  void ep(const HpglInstruction& in);
  void pw(const HpglInstruction& in);
  void wu(const HpglInstruction& in);
  void la(const HpglInstruction& in);
  void lt(const HpglInstruction& in);
  void ft(const HpglInstruction& in);
  void sp(const HpglInstruction& in);
  void np(const HpglInstruction& in);
  void pc(const HpglInstruction& in);
  void lb(const HpglInstruction& in);
  void dt(const HpglInstruction& in);
  void si(const HpglInstruction& in);
  void sr(const HpglInstruction& in);
  void di(const HpglInstruction& in);
  void dr(const HpglInstruction& in);
  void dv(const HpglInstruction& in);
  void lo(const HpglInstruction& in);
  void cp(const HpglInstruction& in);
  void es(const HpglInstruction& in);
  void sl(const HpglInstruction& in);
  void td(const HpglInstruction& in);
  void sd(const HpglInstruction& in);
  void ad(const HpglInstruction& in);
  void ss(const HpglInstruction& in);
  void sa(const HpglInstruction& in);
  void rf(const HpglInstruction& in);
  void sv(const HpglInstruction& in);
  void cr(const HpglInstruction& in);
  void ul(const HpglInstruction& in);
  void ps(const HpglInstruction& in);
  void ignored(const HpglInstruction& in);

  void default_scaling();
  void default_points();
  void default_state();
  // Plotter units from the current units, and the sheet's dots from plotter units.
  HpglPoint to_plotter(double x, double y) const;
  HpglPoint to_plotter_relative(double dx, double dy) const;
  HpglPoint to_dots(HpglPoint plotter) const;
  HpglPoint from_dots(HpglPoint dots) const;
  double dots_per_plotter_unit() const;
  Rectangle clip() const;

  // The pen's moves: to a point in plotter units, drawn or not.
  void move_to(HpglPoint to, bool draw);
  void coordinates(const HpglInstruction& in, bool relative);
  void flush_stroke();
  // A stroke cut into the dashes of the line type; each figure starts the pattern anew.
  PathMark dashed(const PathMark& path) const;
  void add_stroke_point(HpglPoint dots);
  void start_stroke_figure();
  PathMark styled_stroke() const;
  double pen_width_dots() const;
  float pen_black() const;
  double diagonal() const;

  // Shapes in plotter units, as figures of the polygon buffer or as strokes.
  void arc_points(HpglPoint centre, double radius, double start, double sweep, double chord,
                  std::vector<HpglPoint>& points) const;
  void draw_figure(const std::vector<HpglPoint>& points);
  // AA and AR: the arc about `centre` from the pen, swept as `in` says.
  void draw_arc(HpglPoint centre, const HpglInstruction& in);
  void fill_figures(const std::vector<std::vector<HpglPoint>>& figures);
  void edge_figures(const std::vector<std::vector<HpglPoint>>& figures);
  void fill_path(PathMark path, bool even_odd);
  void rectangle(double x, double y, bool relative, bool fill);
  void wedge(const HpglInstruction& in, bool fill);
  void add_to_polygon(HpglPoint dots, bool start_figure);

  // Labels.
  void draw_label();
  double character_width() const;   // plotter units: the character's advance
  double character_height() const;  // cap height
  const Font& font() const;
  void define_font(const HpglInstruction& in, Font& font);

  HpglCanvas& canvas_;
  HpglParser parser_;
  EncodedPolyline encoded_;
  std::vector<EncodedStep> encoded_steps_;
  HpglFrame frame_;
  Scaling scaling_;
  Pen pen_;
  Line line_;
  Fill fill_;
  UserFills user_fills_;
  Label label_;
  Polygon polygon_;
  PathMark stroke_;  // the strokes drawn since the last change of style
  bool stroke_figure_open_ = false;
  bool plotter_file_ = false;
};

}  // namespace pclrender
