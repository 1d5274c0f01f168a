// HP-GL/2 in a PCL job, command family by command family. The default picture frame of a
// letter page lies 75 dots from the sheet's left edge and 150 from its top, 2400 dots wide and
// 3000 high; plotter units, 1016 to the inch, start at its lower left corner, on its last row
// of dots (3149).
#include "pclrender/hpgl_interpreter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "pclrender/interpreted_job.h"
#include "pclrender/interpreter.h"
#include "pclrender/test_jobs.h"

namespace pclrender {
namespace {

using testing::interpret;
using testing::KeptSheets;
using testing::Outcome;

// ESC %0B enters HP-GL/2 with the pen where the last HP-GL/2 left it, and ESC %0A goes back to PCL
// without moving the cursor to the pen. The interpreter's state outlives an entry, so the jobs
// start with IN unless the carried state is what they test.
std::string hpgl(const std::string& instructions) { return "\x1b%0B" + instructions + "\x1b%0A"; }

// The points of each figure: "75,3150 375,3150 | ..." rounded to a hundredth of a dot.
std::string figures(const PathMark& path) {
  std::string text;
  for (const PathFigure& figure : path.figures) {
    if (!text.empty()) text += " | ";
    for (std::uint32_t i = 0; i < figure.count; ++i) {
      const PathPoint& p = path.points[figure.first + i];
      // "%.2f" writes a decimal point in any finite number, so stripping zeros stops there at the
      // latest and cannot eat those of a whole number: 300.00 becomes "300." and then "300". A
      // tiny negative rounds to "-0.00", is cut to "-0" and is written "0", so that rounding noise
      // about zero cannot fail a comparison.
      auto number = [](float v) {
        std::array<char, 32> buffer{};
        std::snprintf(buffer.data(), buffer.size(), "%.2f", static_cast<double>(v));
        std::string s = buffer.data();
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s == "-0" ? std::string("0") : s;
      };
      text += (i ? " " : "") + number(p.x) + "," + number(p.y);
    }
    // A closed figure does not repeat its first point unless the path itself holds it, so the mark
    // is the one thing that tells "a b c z" from the open outline "a b c".
    if (figure.closed) text += " z";
  }
  return text;
}

struct Case {
  const char* name;
  std::string job;
  std::string expected;  // the figures of the first path
};

// Runs each job on its own and compares its first path alone; further paths go unnoticed. A failed
// ASSERT returns from this function, so the cases after it are not run, while a failed EXPECT lets
// them go on. Both ASSERTs have to come before paths()[0], which needs a page and a path.
void check(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    Outcome outcome = interpret(c->job);
    ASSERT_EQ(outcome.pages.size(), 1u);
    ASSERT_FALSE(outcome.paths().empty());
    EXPECT_EQ(figures(outcome.paths()[0]), c->expected);
  }
}

// 1016 plotter units are 300 dots and y grows upwards, so 100,100 lies 29.53 dots in and up:
// 104.53,3119.47. In the centred isotropic case P1-P2 is 2032 by 1016 units; ten user units take
// 1016 both ways, and half of the 1016 to spare, 150 dots, moves the start from 75 to 225. RO90
// puts the origin at the frame's lower right corner, 75 + 2400 = 2475, with x running up the
// sheet.
TEST(Hpgl, LinesInPlotterUnitsAndScaledUnits) {
  const Case cases[] = {
      {"PA and PD from the frame's lower left", hpgl("IN;PU0,0;PD1016,0;"), "75,3149 375,3149"},
      {"PR moves from the pen", hpgl("IN;PU1016,1016;PD;PR1016,0,0,1016;"),
       "375,2849 675,2849 675,2549"},
      {"the pen's last mode holds for PA", hpgl("IN;PU0,0;PD;PA0,1016;"), "75,3149 75,2849"},
      {"pen up moves draw nothing", hpgl("IN;PU;PA100,100;PD;PA1116,100;"),
       "104.53,3119.47 404.53,3119.47"},
      {"two polylines in one path", hpgl("IN;PD1016,0;PU0,1016;PD1016,1016;"),
       "75,3149 375,3149 | 75,2849 375,2849"},
      {"SC anisotropic", hpgl("IN;IP0,0,1016,2032;SC0,10,0,10;PU0,0;PD10,10;"), "75,3149 375,2549"},
      {"SC isotropic centres the spare room",
       hpgl("IN;IP0,0,2032,1016;SC0,10,0,10,1;PU0,0;PD10,10;"), "225,3149 525,2849"},
      {"SC isotropic to the left", hpgl("IN;IP0,0,2032,1016;SC0,10,0,10,1,0,0;PU0,0;PD10,10;"),
       "75,3149 375,2849"},
      {"SC by point factor", hpgl("IN;SC0,2,0,4,2;PU0,0;PD508,254;"), "75,3149 375,2849"},
      {"IP moves P1 and P2 with it", hpgl("IN;IP1016,1016;SC0,1,0,1;PU0,0;PD1,0;"),
       "375,2849 2775,2849"},
      {"IP alone puts P1 and P2 back and keeps SC",
       hpgl("IN;IP0,0,1016,1016;SC0,1,0,1;IP;PU0,0;PD0.5,0;"), "75,3149 1275,3149"},
      {"IR in per cent of the frame", hpgl("IN;IR50,50,100,100;SC0,1,0,1;PU0,0;PD1,1;"),
       "1275,1649 2475,149"},
      {"RO 90 turns the frame", hpgl("IN;RO90;PU0,0;PD1016,0;"), "2475,3149 2475,2849"},
      {"RO 180", hpgl("IN;RO180;PU0,0;PD1016,0;"), "2475,149 2175,149"},
      {"PE encoded, base 64", hpgl("IN;PE<=o\xde\xbf\xbfo\xde;"), "375,3149 375,2849"},
      {"PE encoded, base 32", hpgl("IN;PE7<=O^`__O^`;"), "375,3149 375,2849"},
      {"a dot where the pen goes down", hpgl("IN;PU1016,1016;PD;"), "375,2849"},
  };
  check(std::begin(cases), std::end(cases));
}

// The quarter arcs have a radius of 300 dots and chords of 45 degrees, hence three points; the
// middle one is 212.13 dots across and up from the centre at 75,3149. AT's three points lie on a
// half circle about the origin, which chords of 90 degrees cut in two. Its end at -225 is off the
// sheet and still in the path: points are not cut to the clip.
TEST(Hpgl, ShapesAndPolygons) {
  const Case cases[] = {
      {"RA fills a rectangle from the pen", hpgl("IN;PU1016,0;RA2032,1016;"),
       "375,3149 675,3149 675,2849 375,2849 z"},
      {"RR relative", hpgl("IN;PU1016,0;RR1016,1016;"), "375,3149 675,3149 675,2849 375,2849 z"},
      {"EA outlines", hpgl("IN;PU0,0;EA1016,1016;"), "75,3149 375,3149 375,2849 75,2849 z"},
      {"a polygon of PD and PM, filled", hpgl("IN;PU0,0;PM0;PD1016,0,1016,1016;PM2;FP;"),
       "75,3149 375,3149 375,2849 z"},
      {"subpolygons", hpgl("IN;PU0,0;PM0;PD1016,0,0,1016;PM1;PU2032,0;PD3048,0,2032,1016;PM2;EP;"),
       "75,3149 375,3149 75,2849 z | 675,3149 975,3149 675,2849 z"},
      {"an outline left with the pen up stays open",
       hpgl("IN;PU0,0;PM0;PD1016,0,0,1016;PU;PM2;EP;"), "75,3149 375,3149 75,2849"},
      {"AA a quarter arc", hpgl("IN;PU1016,0;PD;AA0,0,90,45;"), "375,3149 287.13,2936.87 75,2849"},
      {"AR relative centre", hpgl("IN;PU1016,0;PD;AR-1016,0,90,45;"),
       "375,3149 287.13,2936.87 75,2849"},
      {"AT through three points", hpgl("IN;PU1016,0;PD;AT0,1016,-1016,0,90;"),
       "375,3149 75,2849 -225,3149"},
      {"BZ a straight Bezier", hpgl("IN;PU0,0;PD;BZ0,0,1016,0,1016,0;"), figures([] {
         // The pen and the first control point are both at 0, the second control point and the end
         // both at 300 dots. The cubic's terms for the first two vanish and leave 300 * (3ut² +
         // t³). The curve is expected as 24 chords, even in t but not in length, which with the
         // start makes 25 points.
         PathMark m;
         m.points.push_back({75, 3149});
         for (int s = 1; s <= 24; ++s) {
           double t = s / 24.0, u = 1 - t;
           m.points.push_back({static_cast<float>(75 + 300 * (3 * u * t * t + t * t * t)), 3149});
         }
         m.figures.push_back({0, 25, false});
         return m;
       }())},
  };
  check(std::begin(cases), std::end(cases));
}

// Patterns 4 per cent of the diagonal of P1 and P2 long: 12 dots for an inch.
TEST(Hpgl, LineTypesCutTheLineIntoDashes) {
  // IP makes the diagonal 1016 units, so LT2 draws 6 dots and leaves 6. At the corner, 9 dots
  // along, 3 dots of the gap are used up and the other 3 go upwards, so the next dash starts at
  // 3146. LT-2 has 27 dots to fill, which is 2.25 patterns: it takes two, stretched to 13.5 dots,
  // with dashes of 6.75. UL's 1 and 3 are shares of their sum, so 12 dots give 3 drawn and 9 left.
  const Case cases[] = {
      {"LT 2: half drawn, half left", hpgl("IN;IP0,0,1016,0;LT2;PU0,0;PD81.28,0;"),
       "75,3149 81,3149 | 87,3149 93,3149"},
      {"the pattern goes on round a corner",
       hpgl("IN;IP0,0,1016,0;LT2;PU0,0;PD30.48,0,30.48,30.48;"),
       "75,3149 81,3149 | 84,3146 84,3140"},
      {"LT -2 fits whole patterns to each segment", hpgl("IN;IP0,0,1016,0;LT-2;PU0,0;PD91.44,0;"),
       "75,3149 81.75,3149 | 88.5,3149 95.25,3149"},
      {"a length in millimetres", hpgl("IN;LT2,10,1;PU0,0;PD400,0;"), "75,3149 134.06,3149"},
      {"UL's own pattern", hpgl("IN;IP0,0,1016,0;UL2,1,3;LT2;PU0,0;PD101.6,0;"),
       "75,3149 78,3149 | 87,3149 90,3149 | 99,3149 102,3149"},
      {"LT 0: dots at the vertices", hpgl("IN;LT0;PU0,0;PD1016,0;"), "75,3149 | 375,3149"},
      {"LT alone is solid again", hpgl("IN;LT2;LT;PU0,0;PD1016,0;"), "75,3149 375,3149"},
  };
  check(std::begin(cases), std::end(cases));
}

TEST(Hpgl, APlotterFileTakesThePageItsPsAsksFor) {
  // The job goes in with no escape sequence before it, so its opening IN is all that marks it as a
  // plotter file. PS2032,1016 is two inches by one, or 600 by 300 dots, and the origin is on the
  // last row, 299, with no margin added. The sheets are looked at only after both finish() and
  // end_job().
  KeptSheets sheets;
  Interpreter interpreter(sheets, Paper::letter);
  PclParser parser(interpreter);
  std::string job = "IN;PS2032,1016;SP1;PU0,0;PD1016,0;";
  parser.feed(std::span(reinterpret_cast<const unsigned char*>(job.data()), job.size()));
  parser.finish();
  interpreter.end_job();
  ASSERT_EQ(sheets.pages.size(), 1u);
  EXPECT_EQ(sheets.pages[0].width, 600);
  EXPECT_EQ(sheets.pages[0].height, 300);
  ASSERT_EQ(sheets.pages[0].paths.size(), 1u);
  EXPECT_EQ(figures(sheets.pages[0].paths[0]), "0,299 300,299");
  EXPECT_TRUE(sheets.pages[0].text.empty());

  // Text that starts like an instruction is still text.
  Outcome text = interpret("INDEX\r\n");
  ASSERT_EQ(text.pages.size(), 1u);
  // INDEX shares its first two letters with IN. Its five letters are placed as text; CR and LF add
  // none.
  EXPECT_EQ(text.pages[0].text.size(), 5u);
}

TEST(Hpgl, CircleAndWedgeAreRoundAboutThePen) {
  Outcome circle = interpret(hpgl("IN;PU1016,1016;CI1016;"));
  ASSERT_EQ(circle.paths().size(), 1u);
  const PathMark& c = circle.paths()[0];
  ASSERT_EQ(c.figures.size(), 1u);
  EXPECT_TRUE(c.figures[0].closed);
  EXPECT_EQ(c.figures[0].count, 73u);  // 360 / 5 chords and the start
  // This covers the chord ends too, not just the quarter points: each must be 300 dots from the
  // pen, within what float coordinates lose.
  for (const PathPoint& p : c.points) EXPECT_NEAR(std::hypot(p.x - 375, p.y - 2849), 300, 0.01);

  Outcome wedge = interpret(hpgl("IN;PU1016,1016;WG1016,0,90,45;"));
  ASSERT_EQ(wedge.paths().size(), 1u);
  // The wedge starts at its centre, the pen, then takes the arc's points at 0, 45 and 90 degrees,
  // and closing it draws the second radius. The middle point is 212.13 dots right of and above the
  // centre.
  EXPECT_EQ(figures(wedge.paths()[0]), "375,2849 675,2849 587.13,2636.87 375,2549 z");
  EXPECT_NE(wedge.paths()[0].paint, PathPaint::stroke);
}

TEST(Hpgl, LinesTakeThePensWidthEndsAndShade) {
  // The instructions draw one short line because style shows only on a path; where that line goes
  // is not checked.
  struct StyleCase {
    const char* name;
    std::string instructions;
    float width;
    LineCap cap;
    LineJoin join;
    float black;
  };
  // Widths are in dots: 0.35 mm * 300 / 25.4 = 4.13. Under WU1 the width is a share of the
  // diagonal: 3000 by 4000 units give 5000, of which 1 per cent is 50 units, or 14.76 dots. A
  // colour's grey is measured within CR's range, so 50 is half black between 0 and 100, while 255
  // is white in the default range.
  const StyleCase cases[] = {
      {"0.35 mm, butt ends and mitred joins by default", "IN;SP1;PD1,1;", 4.13f, LineCap::butt,
       LineJoin::miter, 1},
      {"PW in millimetres", "IN;SP1;PW1;PD1,1;", 11.81f, LineCap::butt, LineJoin::miter, 1},
      {"WU 1: per cent of the P1-P2 diagonal", "IN;IP0,0,3000,4000;WU1;PW1;SP1;PD1,1;", 14.76f,
       LineCap::butt, LineJoin::miter, 1},
      {"LA ends and joins", "IN;LA1,4,2,4;SP1;PD1,1;", 4.13f, LineCap::round, LineJoin::round, 1},
      {"LA square ends, bevelled joins", "IN;LA1,2,2,5;SP1;PD1,1;", 4.13f, LineCap::square,
       LineJoin::bevel, 1},
      {"pen 0 is white", "IN;SP0;PD1,1;", 4.13f, LineCap::butt, LineJoin::miter, 0},
      {"PC's grey of a colour", "IN;PC2,255,255,255;SP2;PD1,1;", 4.13f, LineCap::butt,
       LineJoin::miter, 0},
      {"PC's grey in CR's range", "IN;CR0,100,0,100,0,100;PC2,50,50,50;SP2;PD1,1;", 4.13f,
       LineCap::butt, LineJoin::miter, 0.5f},
      {"SV screens lines to a shade", "IN;SV1,25;SP1;PD1,1;", 4.13f, LineCap::butt, LineJoin::miter,
       0.25f},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = interpret(hpgl(c.instructions));
    ASSERT_EQ(outcome.paths().size(), 1u);
    const PathMark& path = outcome.paths()[0];
    EXPECT_EQ(path.paint, PathPaint::stroke);
    // The expected widths are rounded to two decimals, so the tolerance must be at least half a
    // hundredth.
    EXPECT_NEAR(path.width, c.width, 0.01);
    EXPECT_EQ(path.cap, c.cap);
    EXPECT_EQ(path.join, c.join);
    EXPECT_NEAR(path.black, c.black, 1e-6);
  }
}

TEST(Hpgl, FillsByTypeAndRule) {
  struct FillCase {
    const char* name;
    std::string instructions;
    PathPaint paint;
    float black;
  };
  // PM0 takes the pen's place as the first corner, so the start must be set before it; PM2 ends
  // the polygon and leaves it in the buffer for FP.
  const std::string square = "PU0,0;PM0;PD1016,0,1016,1016,0,1016;PM2;";
  // RF1,2,2 defines pattern 1 as two by two cells, of which one is inked: 1 / 4 gives the 0.25
  // that FT11 then fills with.
  const FillCase cases[] = {
      {"FP even-odd by default", "IN;" + square + "FP;", PathPaint::fill_even_odd, 1},
      {"FP 1 non-zero", "IN;" + square + "FP1;", PathPaint::fill_nonzero, 1},
      {"FT 10 shades", "IN;FT10,30;" + square + "FP;", PathPaint::fill_even_odd, 0.3f},
      {"RF's share of inked cells", "IN;RF1,2,2,1,0,0,0;FT11,1;" + square + "FP;",
       PathPaint::fill_even_odd, 0.25f},
      {"pen 0 fills white", "IN;SP0;" + square + "FP;", PathPaint::fill_even_odd, 0},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = interpret(hpgl(c.instructions));
    ASSERT_EQ(outcome.paths().size(), 1u);
    EXPECT_EQ(outcome.paths()[0].paint, c.paint);
    EXPECT_FLOAT_EQ(outcome.paths()[0].black, c.black);
  }
  // Hatching: lines of the pen at the spacing, inside the figure.
  Outcome hatched = interpret(hpgl("IN;SP1;FT3,254,0;" + square + "FP;"));
  ASSERT_EQ(hatched.paths().size(), 1u);
  const PathMark& lines = hatched.paths()[0];
  EXPECT_EQ(lines.paint, PathPaint::stroke);
  // A spacing of 254 units is 75 dots, so lines at 0, 75, 150, 225 and 300 would touch the square.
  // Counting both edges would give five.
  EXPECT_EQ(lines.figures.size(),
            4u);  // every 75 dots across 300, an edge on the line counted once
  for (const PathPoint& p : lines.points) EXPECT_TRUE(p.x == 75 || p.x == 375) << p.x;
}

// Cursor positions leave out the margins, so 300,300 is 375,450 on the sheet, and a frame 600 dots
// high there has its last row at 1049. With a plot size of one inch in a two-inch frame, 1016
// units cover 600 dots. In the last case the cursor has not been moved: the frame's top goes from
// 150 to 187.5, and its last row from 3149 to 3186.5.
TEST(Hpgl, ThePictureFrameAndItsScale) {
  const Case cases[] = {
      {"ESC *c#X, #Y and 0T: a frame of two inches at the cursor",
       "\x1b*p300x300Y\x1b*c0T\x1b*c1440x1440Y" + hpgl("IN;PU0,0;PD1016,1016;"),
       "375,1049 675,749"},
      {"ESC *c#K, #L: one inch of plot fills two",
       "\x1b*c1440x1440Y\x1b*c1k1L" + hpgl("IN;PU0,0;PD1016,1016;"), "75,749 675,149"},
      {"ESC %1B: the pen at the cursor", "\x1b*p600x600Y\x1b%1BPD;PR1016,0;\x1b%0A",
       "675,750 975,750"},
      {"the state is kept between entries", hpgl("IN;PU1016,0;") + "\x1b*p0x0Y" + hpgl("PD0,0;"),
       "375,3149 75,3149"},
      {"a new frame keeps the rest of the state",
       hpgl("IN;LA1,4;PU0,0;") + "\x1b*c0T" + hpgl("PD1016,0;"), "75,3186.5 375,3186.5"},
  };
  check(std::begin(cases), std::end(cases));
  Outcome clipped = interpret("\x1b*p300x300Y\x1b*c0T\x1b*c1440x1440Y" + hpgl("IN;PD9999,0;"));
  ASSERT_EQ(clipped.paths().size(), 1u);
  // The line runs far past the frame, and what holds it back is the rectangle carried by the path:
  // the frame itself, 600 dots each way from 375,450.
  const Rectangle& clip = clipped.paths()[0].clip;
  EXPECT_EQ(clip.x, 375);
  EXPECT_EQ(clip.y, 450);
  EXPECT_EQ(clip.width, 600);
  EXPECT_EQ(clip.height, 600);
  // The second entry leaves out IN, which would bring butt ends back.
  Outcome kept = interpret(hpgl("IN;LA1,4;DT#;") + "\x1b*c0T" + hpgl("SP1;PD1,1;"));
  ASSERT_EQ(kept.paths().size(), 1u);
  EXPECT_EQ(kept.paths()[0].cap, LineCap::round);
  Outcome window = interpret(hpgl("IN;IW1016,1016,2032,2032;PD9999,0;"));
  ASSERT_EQ(window.paths().size(), 1u);
  EXPECT_EQ(window.paths()[0].clip.x, 375);
  // The clip's y is its top edge, which comes from the window's upper limit: 2032 units are 600
  // dots above 3149.
  EXPECT_EQ(window.paths()[0].clip.y, 2549);
  EXPECT_EQ(window.paths()[0].clip.width, 300);
}

TEST(Hpgl, LeavingWithOnePutsTheCursorAtThePen) {
  // ESC %1A, unlike %0A, hands the pen's place to PCL, so the x is printed there. The pen was only
  // moved, never put down.
  Outcome outcome = interpret("\x1b%0BIN;PU1016,1016;\x1b%1Ax");
  ASSERT_EQ(outcome.pages.size(), 1u);
  ASSERT_EQ(outcome.pages[0].text.size(), 1u);
  EXPECT_EQ(outcome.pages[0].text[0].x, 375);
  EXPECT_EQ(outcome.pages[0].text[0].y, 2849);
}

// The stick font's I is one upright stroke in the middle of its character's body; SI 0.2,0.3 is
// 80 plotter units wide (an advance of 120) and 120 high: 35.43 dots.
TEST(Hpgl, LabelsInTheStickFont) {
  const Case cases[] = {
      {"LB at the pen", hpgl("IN;SI0.2,0.3;PU0,0;LBI\x03"), "86.81,3113.57 86.81,3149"},
      {"the pen after the label", hpgl("IN;SI0.2,0.3;PU0,0;LBII\x03PD;"),
       "86.81,3113.57 86.81,3149 | 122.24,3113.57 122.24,3149"},
      {"LO 3 hangs the label from the pen", hpgl("IN;SI0.2,0.3;LO3;PU0,1016;LBI\x03"),
       "86.81,2849 86.81,2884.43"},
      {"LO 4 centres it", hpgl("IN;SI0.2,0.3;LO4;PU1016,0;LBI\x03"), "375,3113.57 375,3149"},
      {"LO 14 centres it half a character up", hpgl("IN;SI0.2,0.3;LO14;PU1016,0;LBI\x03"),
       "375,3095.85 375,3131.28"},
      {"DT's own terminator", hpgl("IN;SI0.2,0.3;DT#;PU0,0;LBI#"), "86.81,3113.57 86.81,3149"},
      {"DV 2 runs right to left, LO 1 still at the label's left end",
       hpgl("IN;SI0.2,0.3;DV2;PU0,0;LBII\x03"),
       "122.24,3113.57 122.24,3149 | 86.81,3113.57 86.81,3149"},
      {"DI turns the text", hpgl("IN;SI0.2,0.3;DI0,1;PU1016,0;LBI\x03"),
       "339.57,3137.19 375,3137.19"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = interpret(c.job);
    ASSERT_EQ(outcome.pages.size(), 1u);
    ASSERT_FALSE(outcome.paths().empty());
    EXPECT_EQ(figures(outcome.paths()[0]), c.expected);
  }
  // After CR LF the I stands on a baseline one line (twice the height) below the first.
  Outcome lines = interpret(hpgl("IN;SI0.2,0.3;PU0,1016;LBx\r\nI\x03"));
  const PathMark& label = lines.paths()[0];
  const PathFigure& last = label.figures.back();
  EXPECT_NEAR(label.points[last.first + last.count - 1].x, 86.81, 0.01);
  EXPECT_NEAR(label.points[last.first + last.count - 1].y, 2849 + 70.87, 0.01);
}

TEST(Hpgl, BadInputIsBoundedAndNoted) {
  using testing::repeated;
  // 150,000 pairs overrun the buffer of 100,000 points. The excess is noted once for the polygon,
  // not once a point, and what fitted is still filled.
  Outcome overflow = interpret(hpgl("IN;PM0;PD" + repeated("1,1,", 150'000) + "0,0;PM2;FP;"));
  EXPECT_EQ(overflow.skipped.at("HP-GL/2 polygon points beyond the buffer"), 1);
  ASSERT_EQ(overflow.paths().size(), 1u);
  EXPECT_EQ(overflow.paths()[0].points.size(), HpglInterpreter::kMaxPolygonPoints);

  Outcome garbage = interpret(hpgl("IN;PE\x01\x02!!;PD1,1;"));
  // Each of the four bytes between PE and the semicolon is counted, and the semicolon still ends
  // PE.
  EXPECT_EQ(garbage.skipped.at("HP-GL/2 PE bytes that mean nothing"), 4);

  // An encoded pen number past any int selects the last pen.
  Outcome pen = interpret(hpgl("IN;PE:" + std::string(20, 'y') + "\x7f;PD1,1;"));
  ASSERT_FALSE(pen.paths().empty());

  // Neither a terminator nor a return to PCL follows, so the label runs to the end of the job. It
  // keeps its first 4096 characters and counts the other 95,904 as beyond the limit.
  Outcome label = interpret("\x1b%0BIN;LB" + std::string(100'000, 'A'));
  EXPECT_EQ(label.skipped.at("HP-GL/2 label with no terminator (bytes)"), 1);
  EXPECT_EQ(label.skipped.at("HP-GL/2 label characters beyond the longest label"),
            100'000 - static_cast<long>(HpglInterpreter::kMaxLabel));

  Outcome unknown = interpret(hpgl("IN;ZZ1,2;QQ;PD1,1;"));
  EXPECT_EQ(unknown.skipped.at("HP-GL/2 ZZ"), 1);
  EXPECT_EQ(unknown.skipped.at("HP-GL/2 QQ"), 1);

  // Many lines on one sheet stop at its limit of points.
  Outcome many = interpret(hpgl("IN;PD" + repeated("0,0,1016,1016,", 2'100'000) + ";"));
  std::size_t points = 0;
  for (const PathMark& path : many.paths()) points += path.points.size();
  EXPECT_LE(points, Interpreter::kMaxPathPointsPerPage);
  EXPECT_GT(many.skipped.at("HP-GL/2 lines beyond the page's limit"), 0);
  // Each RA makes a path of its own, so here the limit on paths is reached rather than the one on
  // points, and exactly the ten extra fills are noted.
  Outcome shapes = interpret(hpgl("IN;" + repeated("RA1,1;", Interpreter::kMaxPathsPerPage + 10)));
  EXPECT_EQ(shapes.paths().size(), Interpreter::kMaxPathsPerPage);
  EXPECT_EQ(shapes.skipped.at("HP-GL/2 fills beyond the page's limit"), 10);
}

}  // namespace
}  // namespace pclrender
