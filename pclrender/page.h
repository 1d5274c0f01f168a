#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "printerfacts/papers.h"

namespace pclrender {

// Lengths on a page are in printer dots, 300 to the inch, measured from the top left corner of
// the sheet as it lies in the page's orientation (a landscape sheet is 3300 dots wide).
constexpr double kDotsPerInch = 300;

enum class Typeface { line_printer, courier };

// A scalable monospaced font as drawn: every character is stretched to fill its cell.
struct FontStyle {
  Typeface typeface = Typeface::courier;
  bool italic = false;
  bool bold = false;
  double height = 50;      // em size in dots (12 points)
  double cell_width = 30;  // dots (10 characters per inch)

  bool operator==(const FontStyle&) const = default;
};

// One character: its cell's left edge and baseline.
struct TextMark {
  float x = 0;
  float y = 0;
  std::uint16_t font = 0;  // index into Page::fonts
  char32_t code = 0;
  std::uint8_t turns = 0;  // quarter turns counterclockwise about its origin
};

// A filled rectangle: underlines and area fills. `black` is from 0 (white) to 1.
struct Rule {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  float black = 1;
};

// A 1-bit picture, rows from the top, the first pixel in a byte's high bit; 1 is black.
struct Bitmap {
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row
  std::vector<unsigned char> bits;
};

// A bitmap drawn with its top left corner at x, y, each pixel `scale` dots square, turned by
// `turns` quarter turns counterclockwise about that corner.
struct ImageMark {
  double x = 0;
  double y = 0;
  double scale = 1;
  std::shared_ptr<const Bitmap> bitmap;
  int turns = 0;
};

struct Rectangle {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// Vector graphics: figures of straight segments, stroked or filled, drawn inside `clip`.
enum class PathPaint : std::uint8_t { stroke, fill_even_odd, fill_nonzero };
enum class LineCap : std::uint8_t { butt, square, round };
enum class LineJoin : std::uint8_t { miter, round, bevel };

struct PathPoint {
  float x = 0;
  float y = 0;
};

struct PathFigure {
  std::uint32_t first = 0;  // index into PathMark::points
  std::uint32_t count = 0;
  bool closed = false;
};

struct PathMark {
  std::vector<PathPoint> points;
  std::vector<PathFigure> figures;
  PathPaint paint = PathPaint::stroke;
  LineCap cap = LineCap::butt;
  LineJoin join = LineJoin::miter;
  float width = 1;  // of a stroke, dots
  float miter_limit = 5;
  float black = 1;
  Rectangle clip;
};

// Everything printed on one sheet. Images are drawn first, then rules, paths, then text.
struct Page {
  int number = 0;  // sheets counted from 1 in the job
  int copies = 1;  // of this sheet, each a sheet of its own number
  double width = printerfacts::facts_of(printerfacts::Paper::letter).width;
  double height = printerfacts::facts_of(printerfacts::Paper::letter).length;
  bool landscape = false;
  Rectangle printable;  // the printer draws nothing outside it
  std::vector<FontStyle> fonts;
  std::vector<TextMark> text;
  std::vector<Rule> rules;
  std::vector<ImageMark> images;
  std::vector<PathMark> paths;

  std::size_t marks() const { return text.size() + rules.size() + images.size() + paths.size(); }
};

// Where finished sheets go, one at a time: the page is reused for the next sheet afterwards.
class PageSink {
 public:
  virtual ~PageSink() = default;
  // Returns false when the sheet could not be written; the job then stops.
  virtual bool emit(const Page& page) = 0;
};

}  // namespace pclrender
