#include "pclrender/interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "pclrender/test_jobs.h"

namespace pclrender {
namespace {

class RecordingSink : public PageSink {
 public:
  std::vector<Page> pages;
  bool emit(const Page& page) override {
    pages.push_back(page);
    return true;
  }
};

std::vector<Page> render(std::string_view job, Paper paper = Paper::letter) {
  RecordingSink sink;
  Interpreter interpreter(sink, paper);
  PclParser parser(interpreter);
  parser.feed(std::span(reinterpret_cast<const unsigned char*>(job.data()), job.size()));
  parser.finish();
  interpreter.end_job();
  return sink.pages;
}

TEST(Interpreter, DefaultPageAndCursor) {
  std::vector<Page> pages = render(
      "\x1b"
      "EA");
  ASSERT_EQ(pages.size(), 1u);
  const Page& page = pages[0];
  EXPECT_EQ(page.width, 2550);
  EXPECT_EQ(page.height, 3300);
  ASSERT_EQ(page.text.size(), 1u);
  // 75 dots of logical page offset; half an inch of top margin and 0.75 of the 8/48-inch VMI.
  EXPECT_FLOAT_EQ(page.text[0].x, 75);
  EXPECT_FLOAT_EQ(page.text[0].y, 187.5f);
  EXPECT_EQ(page.text[0].code, U'A');
  EXPECT_EQ(page.fonts[page.text[0].font].typeface, Typeface::courier);
  EXPECT_DOUBLE_EQ(page.fonts[page.text[0].font].cell_width, 30);
}

}  // namespace
}  // namespace pclrender

namespace pclrender {
namespace {

const TextMark* find_text(const Page& page, char32_t code) {
  for (const TextMark& mark : page.text) {
    if (mark.code == code) return &mark;
  }
  return nullptr;
}

// Where the character "X" lands after a job's commands, in dots on the sheet.
TEST(Interpreter, CursorRules) {
  struct Case {
    const char* name;
    std::string job;
    float x, y;
  };
  // Letter portrait: logical page 75 dots in; top margin 150; VMI 50; HMI 30 (10 pitch).
  const Case cases[] = {
      {"home", "X", 75, 187.5f},
      {"columns and rows", "\x1b&a10c3RX", 75 + 300, 150 + 37.5f + 150},
      {"decipoints from the top margin", "\x1b&a720h360VX", 75 + 300, 150 + 150},
      {"dots", "\x1b*p300x300YX", 75 + 300, 150 + 300},
      {"relative moves", "\x1b&a+2C\x1b&a-1C\x1b&a+72VX", 75 + 30, 187.5f + 30},
      {"CR returns to the left margin", "\x1b&a5Labc\rX", 75 + 150, 187.5f},
      {"LF keeps the column", "ab\nX", 75 + 60, 187.5f + 50},
      {"line termination 2: LF is CR LF", "\x1b&k2Gab\nX", 75, 187.5f + 50},
      {"BS and HT", "ab\bX", 75 + 30, 187.5f},
      {"tab stops every 8 columns", "a\tX", 75 + 240, 187.5f},
      {"half-line feed", "\x1b=X", 75, 187.5f + 25},
      {"lines per inch", "\x1b&l8D\nX", 75, 150 + 0.75f * 37.5f + 37.5f},
      {"VMI in 48ths", "\x1b&l4C\nX", 75, 150 + 0.75f * 25 + 25},
      {"HMI in 120ths", "\x1b&k6Hab X", 75 + 45, 187.5f},
      {"top margin in lines, from the next row move", "\x1b&l2EX\x1b&a0RX", 75 + 30, 100 + 37.5f},
      {"17 pitch selects 16.67, 18 dots", "\x1b(s17Hab X", 75 + 3 * 18, 187.5f},
      {"twoup's right-hand page, column 91", "\x1b&l1O\x1b(s17H\x1b&a91CX", 60 + 91 * 18, 187.5f},
      {"landscape", "\x1b&l1OX", 60, 187.5f},
      {"push and pop", "\x1b&f0S\x1b&a9C\x1b&f1SX", 75, 187.5f},
      {"positions stop at the logical page", "\x1b&a-99999V\x1b*p-99999XX", 75, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Page> pages = render(c.job);
    ASSERT_EQ(pages.size(), 1u);
    const TextMark* x = nullptr;
    for (const TextMark& mark : pages[0].text) {
      if (mark.code == U'X') x = &mark;  // the last one
    }
    ASSERT_NE(x, nullptr);
    EXPECT_NEAR(x->x, c.x, 0.01);
    EXPECT_NEAR(x->y, c.y, 0.01);
  }
}

// Until the cursor moves or the page is marked, the first line stands 3/4 of the VMI below the
// top margin as they are now; a driver's top margin or line spacing set first moves it.
TEST(Interpreter, FirstLineFollowsTopMarginAndVmiSetBeforeAnythingPrints) {
  struct Case {
    const char* name;
    std::string job;  // then X
    float x, y;
  };
  const Case cases[] = {
      {"top margin 0", "\x1b&l0E", 75, 37.5f},
      {"top margin 10 lines", "\x1b&l10E", 75, 500 + 37.5f},
      {"2 lines per inch", "\x1b&l2D", 75, 150 + 112.5f},
      {"VMI 5.14/48 inch", "\x1b&l5.14C", 75, 150 + 0.75f * 32.125f},
      {"margin, then lines per inch", "\x1b&l0E\x1b&l2D", 75, 112.5f},
      {"lines per inch, then a margin of their lines", "\x1b&l2D\x1b&l1E", 75, 150 + 112.5f},
      {"spaces keep it", "  \x1b&l0E", 75 + 60, 37.5f},
      {"a left margin keeps it", "\x1b&a10L\x1b&l0E", 75 + 300, 37.5f},
      {"a push keeps it", "\x1b&f0S\x1b&l0E", 75, 37.5f},
      {"landscape", "\x1b&l1O\x1b&l0E", 60, 37.5f},
      {"a new sheet", "a\f\x1b&l0E", 75 + 30, 37.5f},
      {"not once a character printed", "X\x1b&l0E", 75 + 30, 187.5f},
      {"not once a white fill marked the page", "\x1b*c1a1b1P\x1b&l0E", 75, 187.5f},
      {"not once a column move", "\x1b&a0C\x1b&l0E", 75, 187.5f},
      {"not once a dot move", "\x1b*p10X\x1b&l0E", 75 + 10, 187.5f},
      {"not once a carriage return", "\r\x1b&l0E", 75, 187.5f},
      {"not once a tab", "\t\x1b&l0E", 75 + 240, 187.5f},
      {"not once a line feed", "\n\x1b&l0E", 75, 187.5f + 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Page> pages = render(
        "\x1b"
        "E" +
        c.job + "X");
    ASSERT_FALSE(pages.empty());
    const TextMark* x = nullptr;
    for (const TextMark& mark : pages.back().text) {
      if (mark.code == U'X') x = &mark;  // the last one
    }
    ASSERT_NE(x, nullptr);
    EXPECT_NEAR(x->x, c.x, 0.01);
    EXPECT_NEAR(x->y, c.y, 0.01);
  }
}

// Twenty places are kept, each where it stands on the page: a pop in another print direction
// comes back to it.
TEST(Interpreter, CursorStackKeepsTwentyPlacesOnThePage) {
  std::string pushes;
  for (int i = 1; i <= 21; ++i) {
    pushes += "\x1b*p" + std::to_string(i * 10) + "x" + std::to_string(i * 10) + "Y\x1b&f0S";
  }
  struct Case {
    const char* name;
    std::string job;  // then X
    float x, y;
    int turns;
  };
  const Case cases[] = {
      {"the twenty-first push is dropped", pushes + "\x1b&f1S", 75 + 200, 150 + 200, 0},
      {"twenty pops, then the stack is empty",
       pushes + testing::repeated("\x1b&f1S", 21) + "\x1b*p5x5Y", 75 + 5, 150 + 5, 0},
      {"popped in another direction", "\x1b*p300x300Y\x1b&f0S\x1b&a90P\x1b&f1S", 375, 450, 1},
      {"pushed in another direction", "\x1b&a270P\x1b*p300x300Y\x1b&f0S\x1b&a0P\x1b&f1S", 2175, 300,
       0},
      {"popped on the next sheet", "\x1b*p300x300Y\x1b&f0S\f\x1b&f1S", 375, 450, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Page> pages = render(c.job + "X");
    ASSERT_FALSE(pages.empty());
    ASSERT_EQ(pages.back().text.size(), 1u);
    EXPECT_NEAR(pages.back().text[0].x, c.x, 0.01);
    EXPECT_NEAR(pages.back().text[0].y, c.y, 0.01);
    EXPECT_EQ(pages.back().text[0].turns, c.turns);
  }
}

TEST(Interpreter, MarginsWrapAndClip) {
  // Without wrap, what passes the right margin is dropped; with it, the line goes on below.
  std::vector<Page> dropped = render(
      "\x1b&a2M"
      "abcdef");
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].text.size(), 3u);
  std::vector<Page> wrapped = render(
      "\x1b&s0C\x1b&a2M"
      "abcdef");
  ASSERT_EQ(wrapped[0].text.size(), 6u);
  EXPECT_NEAR(wrapped[0].text[3].x, 75, 0.01);
  EXPECT_NEAR(wrapped[0].text[3].y, 187.5 + 50, 0.01);
  // A left margin past the right one is ignored.
  std::vector<Page> ignored = render("\x1b&a5M\x1b&a9L\rX");
  EXPECT_NEAR(ignored[0].text[0].x, 75, 0.01);
}

TEST(Interpreter, SheetsEject) {
  struct Case {
    const char* name;
    std::string job;
    std::vector<bool> landscape;  // one entry per sheet
  };
  const Case cases[] = {
      {"nothing printed, nothing ejected",
       "\x1b"
       "E\r\n\x1b"
       "E",
       {}},
      {"a form feed ejects even a blank sheet", "\f\f", {false, false}},
      {"the end of the job ejects a marked sheet", "a", {false}},
      {"reset ejects a marked sheet",
       "a\x1b"
       "E\x1b"
       "E",
       {false}},
      {"orientation ejects a marked sheet", "a\x1b&l1Ob\x1b&l0O", {false, true}},
      {"orientation on a blank sheet", "\x1b&l1Oa", {true}},
      {"copies", "\x1b&l3Xa", {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Page> pages = render(c.job);
    ASSERT_EQ(pages.size(), c.landscape.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(pages[i].landscape, c.landscape[i]);
      EXPECT_EQ(pages[i].number, static_cast<int>(i + 1));
      EXPECT_EQ(pages[i].width, c.landscape[i] ? 3300 : 2550);
    }
  }
}

TEST(Interpreter, PerforationSkipAndTextLength) {
  // Text length 3 lines: the fourth line feed goes to the next sheet.
  std::vector<Page> pages = render("\x1b&l3Fa\nb\nc\nd");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NEAR(pages[1].text[0].y, 187.5, 0.01);
  EXPECT_NEAR(pages[1].text[0].x, 75 + 3 * 30, 0.01);  // the column is kept
  // Off, the lines go on to the end of the logical page.
  pages = render("\x1b&l0L\x1b&l3Fa\nb\nc\nd");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NEAR(pages[0].text[3].y, 187.5 + 150, 0.01);
}

// The text length is kept as a length: a VMI set later leaves the foot of the text in place.
// Without perforation skip the lines run on past the sheet's foot, as on endless paper.
TEST(Interpreter, TextLengthStaysAndLinesRunOnWithoutPerforationSkip) {
  struct Case {
    const char* name;
    std::string job;  // then 100 lines of X
    std::size_t lines_on_first;
    float first_y, first_y_next;
  };
  const Case cases[] = {
      {"3 lines, then 4 lines per inch", "\x1b&l3F\x1b&l4D", 2, 150 + 56.25f, 150 + 56.25f},
      {"8 lines per inch down to the default foot", "\x1b&l8D", 80, 150 + 28.125f, 150 + 28.125f},
      {"text length 0 is the default", "\x1b&l3F\x1b&l0F", 60, 187.5f, 187.5f},
      {"perforation skip off", "\x1b&l0L", 63, 187.5f, 3337.5f - 3300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Page> pages = render(c.job + testing::repeated("X\r\n", 100));
    ASSERT_GE(pages.size(), 2u);
    ASSERT_EQ(pages[0].text.size(), c.lines_on_first);
    EXPECT_NEAR(pages[0].text[0].y, c.first_y, 0.01);
    EXPECT_NEAR(pages[1].text[0].y, c.first_y_next, 0.01);
  }
}

TEST(Interpreter, FontsBySelection) {
  struct Case {
    const char* name;
    std::string job;
    Typeface typeface;
    bool bold, italic;
    double cell_width;
  };
  const Case cases[] = {
      {"Courier 10", "X", Typeface::courier, false, false, 30},
      {"Courier 12", "\x1b(s12HX", Typeface::courier, false, false, 25},
      {"Line Printer by pitch", "\x1b(s16.67HX", Typeface::line_printer, false, false, 18},
      {"pitch comes before typeface", "\x1b(s0t10HX", Typeface::courier, false, false, 30},
      {"bold italic", "\x1b(s3b1SX", Typeface::courier, true, true, 30},
      {"compressed pitch mode", "\x1b&k2SX", Typeface::line_printer, false, false, 18},
      {"secondary font by SO", "\x1b)s12H\x0eX", Typeface::courier, false, false, 25},
      {"a font number not downloaded keeps the font", "\x1b(s12H\x1b(5XX", Typeface::courier, false,
       false, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Page> pages = render(c.job);
    const TextMark* x = find_text(pages.at(0), U'X');
    ASSERT_NE(x, nullptr);
    const FontStyle& f = pages[0].fonts.at(x->font);
    EXPECT_EQ(f.typeface, c.typeface);
    EXPECT_EQ(f.bold, c.bold);
    EXPECT_EQ(f.italic, c.italic);
    EXPECT_NEAR(f.cell_width, c.cell_width, 0.01);
  }
}

TEST(Interpreter, SymbolSets) {
  struct Case {
    const char* name;
    std::string job;
    char32_t code;
  };
  const Case cases[] = {
      {"Roman-8 by default", "\xc4", U'\u00e1'},
      {"Roman-8 lira", "\xaf", U'\u20a4'},
      {"PC-8", "\x1b(10U\xc4", U'\u2500'},
      {"ISO 8859-1", "\x1b(0N\xc4", U'\u00c4'},
      {"Roman-8's 7Fh, a shaded block", "\x7f", U'\u2592'},
      {"PC-8's 7Fh, a house", "\x1b(10U\x7f", U'\u2302'},
      {"ISO 8859-2", "\x1b(2N\xb9", U'\u0161'},
      {"ISO 8859-9", "\x1b(5N\xfd", U'\u0131'},
      {"ISO 8859-15", "\x1b(9N\xa4", U'\u20ac'},
      {"PC-850", "\x1b(12U\x9b", U'\u00f8'},
      {"PC-852", "\x1b(17U\xa5", U'\u0105'},
      {"Windows 1250", "\x1b(9E\x8a", U'\u0160'},
      {"a set of the secondary font", "\x1b)2N\x0e\xb9", U'\u0161'},
      {"Symbol's letters are Greek", "\x1b(19Ma", U'\u03b1'},
      {"Symbol's signs", "\x1b(19M\xe5", U'\u2211'},
      {"PS Text's quotes", "\x1b(10J'", U'\u2019'},
      {"Unicode, a byte", "\x1b(18N\xe9", U'\u00e9'},
      {"Unicode in UTF-8", "\x1b(18N\x1b&t83P\xce\xb1", U'\u03b1'},
      {"Unicode two bytes a character", "\x1b(18N\x1b&t21P\x4e\x2d", U'\u4e2d'},
      {"UTF-8 in another set, a code within a byte its byte", "\x1b(8U\x1b&t83P\xc3\xa9",
       U'\u00d5'},
      {"UTF-8 in another set, a code beyond a byte", "\x1b(0N\x1b&t83P\xce\xb1", U'\u03b1'},
      {"an unknown set drawn as Roman-8", "\x1b(99U\xc4", U'\u00e1'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Page> pages = render(c.job);
    ASSERT_EQ(pages.at(0).text.size(), 1u);
    EXPECT_EQ(pages[0].text[0].code, c.code);
  }
}

TEST(Interpreter, UnderlineCoversTheText) {
  std::vector<Page> pages = render("a\x1b&dDbc d\x1b&d@e");
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].rules.size(), 1u);
  const Rule& rule = pages[0].rules[0];
  EXPECT_NEAR(rule.x, 75 + 30, 0.01);
  EXPECT_NEAR(rule.width, 4 * 30, 0.01);  // "bc d", the space included
  EXPECT_GT(rule.y, 187.5);
}

std::vector<unsigned char> bitmap_row(const Page& page, int row) {
  const Bitmap& b = *page.images.at(0).bitmap;
  auto start = b.bits.begin() + row * b.stride;
  return {start, start + b.stride};
}

TEST(Interpreter, RasterCompressionMethods) {
  using Row = std::vector<unsigned char>;
  struct Case {
    const char* name;
    std::string rows;
    std::vector<Row> expected;
  };
  const Case cases[] = {
      {"unencoded", std::string("\x1b*b0m2W\xf0\x0f", 9), {{0xf0, 0x0f}}},
      {"run-length", std::string("\x1b*b1m4W\x02\xaa\x00\x55", 11), {{0xaa, 0xaa, 0xaa, 0x55}}},
      {"packbits",
       std::string("\x1b*b2m5W\x01\x11\x22\xfe\x33", 12),
       {{0x11, 0x22, 0x33, 0x33, 0x33}}},
      {"delta row from its seed",
       std::string("\x1b*b0m3W\x01\x02\x03\x1b*b3m2W\x21\x09", 19),
       {{1, 2, 3}, {1, 9, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Page> pages = render("\x1b*t300R\x1b*r1A" + c.rows + "\x1b*rB");
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].images.size(), 1u);
    ASSERT_EQ(pages[0].images[0].bitmap->height, static_cast<int>(c.expected.size()));
    for (std::size_t r = 0; r < c.expected.size(); ++r) {
      Row got = bitmap_row(pages[0], static_cast<int>(r));
      got.resize(c.expected[r].size());
      EXPECT_EQ(got, c.expected[r]) << "row " << r;
    }
  }
}

TEST(Interpreter, RasterPositionAndScale) {
  // zov's header: 810 and 360 decipoints, 100 dots per inch, started at the cursor.
  std::string job = "\x1b&a810H\x1b&a360V\x1b&l1X\x1b*t100R\x1b*r1A";
  job += std::string("\x1b*b1W\xff", 6) + std::string("\x1b*b1W\x80", 6) + "\x1b*rB";
  std::vector<Page> pages = render(job);
  ASSERT_EQ(pages.size(), 1u);
  const ImageMark& image = pages[0].images.at(0);
  EXPECT_DOUBLE_EQ(image.x, 75 + 337);  // 337.5 dots, started on a whole dot
  EXPECT_DOUBLE_EQ(image.y, 150 + 150);
  EXPECT_DOUBLE_EQ(image.scale, 3);
  EXPECT_EQ(image.bitmap->height, 2);
}

// A block starts on the nearest whole dot, and from a half dot on the one before, as the
// printer's grid takes it: a driver's picture on the default first line lands on dot 187.
TEST(Interpreter, RasterStartsOnTheNearestDotAndAHalfGoesBack) {
  struct Case {
    const char* name;
    std::string move;
    double x, y;
  };
  const Case cases[] = {
      {"the first line, 187.5", "", 75, 187},
      {"810 decipoints, 337.5", "\x1b&a810h0V", 75 + 337, 150},
      {"811 decipoints, 337.9", "\x1b&a811h1V", 75 + 338, 150},
      {"a top margin of 0, 37.5", "\x1b&l0E", 75, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Page> pages =
        render(c.move + "\x1b*t300R\x1b*r1A" + std::string("\x1b*b1W\xff", 6) + "\x1b*rB");
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].images.size(), 1u);
    EXPECT_DOUBLE_EQ(pages[0].images[0].x, c.x);
    EXPECT_DOUBLE_EQ(pages[0].images[0].y, c.y);
  }
}

TEST(Interpreter, RasterWidthClipsRows) {
  std::string job = "\x1b*t300R\x1b*r12S\x1b*r0A" + std::string("\x1b*b2W\xff\xff", 7) + "\x1b*rB";
  std::vector<Page> pages = render(job);
  const Bitmap& b = *pages.at(0).images.at(0).bitmap;
  EXPECT_EQ(b.width, 12);
  EXPECT_EQ(b.bits[1], 0xF0);
}

TEST(Interpreter, RowsGrowingWiderStayOnePicture) {
  // Without a raster width, each row as long as its bytes: 1 to 40 bytes, all black.
  std::string job = "\x1b*t300R\x1b*r0A";
  for (int bytes = 1; bytes <= 40; ++bytes) {
    job += "\x1b*b" + std::to_string(bytes) + "W" +
           std::string(static_cast<std::size_t>(bytes), '\xff');
  }
  std::vector<Page> pages = render(job + "\x1b*rB");
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].images.size(), 1u);
  const Bitmap& b = *pages[0].images[0].bitmap;
  EXPECT_EQ(b.height, 40);
  EXPECT_GE(b.width, 40 * 8);
  for (int row : {0, 9, 39}) {
    std::vector<unsigned char> got = bitmap_row(pages[0], row);
    EXPECT_EQ(std::count(got.begin(), got.end(), 0xff), row + 1) << "row " << row;
    EXPECT_EQ(std::count(got.begin(), got.end(), 0xff) + std::count(got.begin(), got.end(), 0),
              static_cast<long>(got.size()));
  }
}

TEST(Interpreter, DownloadedBitmapCharacters) {
  std::string header(26, '\0');
  header[16] = 0;
  header[17] = 120;  // pitch: 30 dots in quarter dots
  std::string glyph = {4, 0, 14, 1, 0, 0, 0, 2, 0, 10, 0, 8, 0, 2, 0, 120};
  glyph += std::string("\xff\x81", 2);
  std::string job = "\x1b*c7D\x1b)s26W" + header + "\x1b*c65E\x1b(s18W" + glyph + "\x1b(7XAB";
  std::vector<Page> pages = render(job);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].images.size(), 1u);  // "A" from the download
  EXPECT_NEAR(pages[0].images[0].x, 75 + 2, 0.01);
  EXPECT_NEAR(pages[0].images[0].y, 187.5 - 10, 0.01);
  ASSERT_EQ(pages[0].text.size(), 1u);  // "B" is not in it: drawn with the font before
  EXPECT_NEAR(pages[0].text[0].x, 75 + 30, 0.01);
}

TEST(Interpreter, DownloadedProportionalFontUsesItsOwnAdvances) {
  std::string header(26, '\0');
  header[13] = 1;    // proportional
  header[17] = 120;  // a pitch of 30 dots, not used for its characters
  auto glyph = [](char advance_quarter_dots) {
    std::string g = {4, 0, 14, 1, 0, 0, 0, 0, 0, 10, 0, 8, 0, 1, 0, advance_quarter_dots};
    return g + "\xff";
  };
  std::string job = "\x1b*c7D\x1b)s26W" + header + "\x1b*c65E\x1b(s17W" + glyph(40) +
                    "\x1b*c66E\x1b(s17W" + glyph(80) + "\x1b(7XABA";
  std::vector<Page> pages = render(job);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].images.size(), 3u);
  EXPECT_NEAR(pages[0].images[0].x, 75, 0.01);
  EXPECT_NEAR(pages[0].images[1].x, 75 + 10, 0.01);
  EXPECT_NEAR(pages[0].images[2].x, 75 + 10 + 20, 0.01);
}

// Text the sets cannot draw is passed over, counted, and the text around it still drawn.
TEST(Interpreter, TextThatMakesNoCharacterIsCountedAndTheRestDrawn) {
  RecordingSink sink;
  Interpreter interpreter(sink, Paper::letter);
  PclParser parser(interpreter);
  std::string job =
      "\x1b(2047Za\x1b(18N\x1b&t83Pb\x80\xe2\x82"
      "c\xff\x1b&t99P\x1b(0N\x1b&t21P\x4e\x2d";
  parser.feed(std::span(reinterpret_cast<const unsigned char*>(job.data()), job.size()));
  parser.finish();
  interpreter.end_job();
  const auto& skipped = interpreter.skipped_counts();
  EXPECT_EQ(skipped.at("symbol set drawn as Roman-8"), 1);
  EXPECT_EQ(skipped.at("broken UTF-8 sequence"), 3);
  EXPECT_EQ(skipped.at("ESC &t#P"), 1);
  ASSERT_EQ(sink.pages.size(), 1u);
  std::u32string drawn;
  for (const auto& text : sink.pages[0].text) drawn += text.code;
  EXPECT_EQ(drawn, U"abc\u4e2d");
}

TEST(Interpreter, SkippedCommandsAreCounted) {
  RecordingSink sink;
  Interpreter interpreter(sink, Paper::letter);
  PclParser parser(interpreter);
  std::string job = "\x1b*v1N\x1b*v1N\x1b%0BZZ;\x1b%0A\x1bY";
  parser.feed(std::span(reinterpret_cast<const unsigned char*>(job.data()), job.size()));
  parser.finish();
  interpreter.end_job();
  EXPECT_EQ(interpreter.skipped_counts().at("ESC *v#N"), 2);
  EXPECT_EQ(interpreter.skipped_counts().at("HP-GL/2 ZZ"), 1);
  EXPECT_EQ(interpreter.skipped_counts().at("ESC Y"), 1);
}

}  // namespace
}  // namespace pclrender

namespace pclrender {
namespace {

TEST(Interpreter, SheetsOfOneJobAreLimited) {
  RecordingSink sink;
  Interpreter interpreter(sink, Paper::letter);
  PclParser parser(interpreter);
  std::string job = "\x1b&l999X" + std::string(200, '\f');
  parser.feed(std::span(reinterpret_cast<const unsigned char*>(job.data()), job.size()));
  interpreter.end_job();
  EXPECT_EQ(interpreter.sheets(), Interpreter::kMaxSheets);
  EXPECT_GT(interpreter.skipped_counts().at("sheets beyond the limit of one job"), 0);
}

}  // namespace
}  // namespace pclrender

namespace pclrender {
namespace {

TEST(Interpreter, DataOfCommandsNotDrawnIsPassedOverWhole) {
  RecordingSink sink;
  Interpreter interpreter(sink, Paper::letter);
  PclParser parser(interpreter);
  std::string job = std::string("\x1b*v6W\x00\x03\x01\x08\x08\x08", 11) + "\x1b*g4Wabcd" +
                    "\x1b(f3Wxyz" + "\x1b&k1W\x1b&l1O";
  parser.feed(std::span(reinterpret_cast<const unsigned char*>(job.data()), job.size()));
  parser.finish();
  interpreter.end_job();
  EXPECT_TRUE(sink.pages.empty());  // nothing drawn as text
  const auto& skipped = interpreter.skipped_counts();
  EXPECT_EQ(skipped.at("ESC *v#W"), 1);
  EXPECT_EQ(skipped.at("ESC *v#W data (bytes)"), 6);
  EXPECT_EQ(skipped.at("ESC *g#W data (bytes)"), 4);
  EXPECT_EQ(skipped.at("ESC (f#W data (bytes)"), 3);
  // ESC &k1W ends without data: the orientation after it is carried out.
  std::vector<Page> pages = render("\x1b&k1W\x1b&l1OX");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages[0].landscape);
}

TEST(Interpreter, PlaneDataIsRasterNeverText) {
  // Two planes a row, each with its own seed for delta rows: black wherever either has ink.
  std::string job = "\x1b*t300R\x1b*r1A\x1b*b0M" + std::string("\x1b*b2V\xf0\x00", 7) +
                    std::string("\x1b*b2W\x0f\x01", 7) + "\x1b*b3M" +
                    std::string("\x1b*b2V\x01\x33", 7) + std::string("\x1b*b0W", 5) + "\x1b*rB";
  std::vector<Page> pages = render(job);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages[0].text.empty());
  ASSERT_EQ(pages[0].images.size(), 1u);
  ASSERT_EQ(pages[0].images[0].bitmap->height, 2);
  EXPECT_EQ(bitmap_row(pages[0], 0), (std::vector<unsigned char>{0xff, 0x01}));
  // Plane 1 changes its second byte to 33h; plane 2 keeps its seed 0Fh 01h.
  EXPECT_EQ(bitmap_row(pages[0], 1), (std::vector<unsigned char>{0xff, 0x33}));
}

// Where the printer puts things that drivers place: registration, units and raster moves.
TEST(Interpreter, RegistrationOffsetsMoveTheLogicalPage) {
  // The LaserJet 4 drivers' offsets: 180 decipoints left (75 dots), 36 down (15 dots).
  std::vector<Page> pages = render("\x1b&l-180u36ZX\x1b*r0A\x1b*b1W\xff\x1b*rB");
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].text.size(), 1u);
  EXPECT_NEAR(pages[0].text[0].x, 0, 0.01);
  EXPECT_NEAR(pages[0].text[0].y, 187.5 + 15, 0.01);
  ASSERT_EQ(pages[0].images.size(), 1u);
  EXPECT_NEAR(pages[0].images[0].x, 0, 0.01);
  // A reset puts them back.
  pages = render(
      "\x1b&l-180u36Z\x1b"
      "EX");
  EXPECT_NEAR(pages.at(0).text.at(0).x, 75, 0.01);
}

// The offsets move the logical page on the sheet as it lies in portrait; a back side takes the
// one across its binding edge reversed. 300 decipoints are 125 dots, 150 are 62.5.
TEST(Interpreter, RegistrationStandsOnThePortraitSheetAndTurnsOverOnTheBack) {
  struct Case {
    const char* name;
    std::string job;  // then X on a front and X on its back
    float front_x, front_y, back_x, back_y;
  };
  const Case cases[] = {
      {"simplex: every sheet alike", "\x1b&l300u150Z", 200, 250, 200, 250},
      {"long edge: the back moves left", "\x1b&l1s300u150Z", 200, 250, -50, 250},
      {"short edge: the back moves up", "\x1b&l2s300u150Z", 200, 250, 200, 125},
      {"landscape: the left offset moves down the page", "\x1b&l1o300u150Z", -2.5f, 312.5f, -2.5f,
       312.5f},
      {"landscape, long edge", "\x1b&l1o1s300u150Z", -2.5f, 312.5f, -2.5f, 62.5f},
      {"landscape, short edge", "\x1b&l1o2s300u150Z", -2.5f, 312.5f, 122.5f, 312.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Page> pages = render(c.job + "X\r\fX");
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[0].text.size(), 1u);
    ASSERT_EQ(pages[1].text.size(), 1u);
    EXPECT_NEAR(pages[0].text[0].x, c.front_x, 0.01);
    EXPECT_NEAR(pages[0].text[0].y, c.front_y, 0.01);
    EXPECT_NEAR(pages[1].text[0].x, c.back_x, 0.01);
    EXPECT_NEAR(pages[1].text[0].y, c.back_y, 0.01);
  }
}

// Print direction turns the axes about the logical page; the cursor and the margins keep their
// places. From *p300x300Y, the top margin in each direction is where the upright page's left (90),
// bottom (180) or right (270) margin was.
TEST(Interpreter, PrintDirectionTurnsTextAndRulesAboutThePage) {
  struct Case {
    const char* name;
    std::string job;  // then X, or a rule of 30 by 10 dots
    float x, y;       // X's origin on the sheet
    int turns;
    Rule rule;
  };
  const Case cases[] = {
      {"0", "\x1b&a0P\x1b*p300x300Y", 375, 450, 0, {375, 450, 30, 10}},
      {"90", "\x1b&a90P\x1b*p300x300Y", 375, 3000, 1, {375, 2970, 10, 30}},
      {"180", "\x1b&a180P\x1b*p300x300Y", 2175, 2850, 2, {2145, 2840, 30, 10}},
      {"270", "\x1b&a270P\x1b*p300x300Y", 2175, 300, 3, {2165, 300, 10, 30}},
      {"90: the left margin was the bottom one", "\x1b&a90P\r", 75, 3150, 1, {75, 3120, 10, 30}},
      {"90: the first row", "\x1b&a90P\x1b&a0R", 75 + 37.5f, 187.5f, 1, {112.5f, 157.5f, 10, 30}},
      {"back to 0 where the cursor stands",
       "\x1b&a90P\x1b&a0R\x1b&a0P",
       75 + 37.5f,
       187.5f,
       0,
       {112.5f, 187.5f, 30, 10}},
      {"an orientation puts it back to 0",
       "\x1b&a90P\x1b&l1O\x1b*p300x300Y",
       360,
       450,
       0,
       {360, 450, 30, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Page> text = render(c.job + "X");
    ASSERT_EQ(text.size(), 1u);
    ASSERT_EQ(text[0].text.size(), 1u);
    EXPECT_NEAR(text[0].text[0].x, c.x, 0.01);
    EXPECT_NEAR(text[0].text[0].y, c.y, 0.01);
    EXPECT_EQ(text[0].text[0].turns, c.turns);
    std::vector<Page> ruled = render(c.job + "\x1b*c30a10bP");
    ASSERT_EQ(ruled.size(), 1u);
    ASSERT_EQ(ruled[0].rules.size(), 1u);
    const Rule& rule = ruled[0].rules[0];
    EXPECT_NEAR(rule.x, c.rule.x, 0.01);
    EXPECT_NEAR(rule.y, c.rule.y, 0.01);
    EXPECT_NEAR(rule.width, c.rule.width, 0.01);
    EXPECT_NEAR(rule.height, c.rule.height, 0.01);
  }
}

// By default a raster block lies along the sheet's width in portrait, turned only upside down
// by the orientation and print direction together; in presentation mode 0 it turns with both.
TEST(Interpreter, RasterPresentationModeTurnsTheBlock) {
  struct Case {
    const char* name;
    std::string job;  // then a block at *p300x300Y
    double x, y;      // its corner on the sheet, as the orientation lays it
    int turns;
  };
  const Case cases[] = {
      {"portrait", "", 375, 450, 0},
      {"portrait, 90", "\x1b&a90P", 375, 3000, 0},
      {"portrait, 90, mode 0", "\x1b*r0F\x1b&a90P", 375, 3000, 1},
      {"portrait, 180", "\x1b&a180P", 2175, 2850, 2},
      {"portrait, 270", "\x1b*r3F\x1b&a270P", 2175, 300, 2},
      {"portrait, 270, mode 0", "\x1b*r0F\x1b&a270P", 2175, 300, 3},
      {"landscape: along the sheet's width", "\x1b&l1O", 360, 450, 3},
      {"landscape, mode 0", "\x1b&l1O\x1b*r0F", 360, 450, 0},
      {"landscape, 90", "\x1b&l1O\x1b&a90P", 60 + 300, 2550 - 300, 1},
      {"landscape, 90, mode 0", "\x1b&l1O\x1b*r0F\x1b&a90P", 60 + 300, 2550 - 300, 1},
      {"landscape, 270", "\x1b&l1O\x1b&a270P", 60 + 3180 - 300, 300, 3},
      {"a reset puts mode 3 back",
       "\x1b*r0F\x1b"
       "E\x1b&l1O",
       360, 450, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Page> pages = render(c.job + "\x1b*p300x300Y\x1b*t300R\x1b*r1A" +
                                     std::string("\x1b*b1W\xff", 6) + "\x1b*rB");
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].images.size(), 1u);
    EXPECT_NEAR(pages[0].images[0].x, c.x, 0.01);
    EXPECT_NEAR(pages[0].images[0].y, c.y, 0.01);
    EXPECT_EQ(pages[0].images[0].turns, c.turns);
  }
}

// A turned block's rows run down its own axes, and the cursor follows them.
TEST(Interpreter, TurnedRasterRowsMoveTheCursorAlongTheirOwnAxes) {
  struct Case {
    const char* name;
    std::string job;  // then 4 rows at *p300x300Y and X
    float x, y;       // X's origin on the sheet
  };
  const Case cases[] = {
      {"upright", "", 375, 454},
      {"landscape: down the sheet's width, to the left of the page", "\x1b&l1O", 60 + 296, 450},
      {"print direction 90: down the sheet", "\x1b&a90P", 375, 3004},
      {"print direction 90, mode 0: across the sheet", "\x1b*r0F\x1b&a90P", 379, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Page> pages =
        render(c.job + "\x1b*p300x300Y\x1b*t300R\x1b*r1A" +
               testing::repeated(std::string("\x1b*b1W\xff", 6), 4) + "\x1b*rBX");
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].text.size(), 1u);
    EXPECT_NEAR(pages[0].text[0].x, c.x, 0.01);
    EXPECT_NEAR(pages[0].text[0].y, c.y, 0.01);
  }
}

TEST(Interpreter, RasterAt600DotsPerInch) {
  std::string job = "\x1b&u600D\x1b*t600R\x1b*p600x1200Y\x1b*r1A" +
                    std::string("\x1b*b1W\xff\x1b*b1W\x80", 12) + "\x1b*rB" + "\x1b*p+300YX";
  std::vector<Page> pages = render(job);
  ASSERT_EQ(pages.size(), 1u);
  const ImageMark& image = pages[0].images.at(0);
  EXPECT_DOUBLE_EQ(image.scale, 0.5);
  EXPECT_DOUBLE_EQ(image.x, 75 + 300);
  EXPECT_DOUBLE_EQ(image.y, 150 + 600);
  EXPECT_EQ(image.bitmap->height, 2);
  // Two rows are one dot; 300 units of 1/600 inch are 150 dots more.
  EXPECT_NEAR(pages[0].text.at(0).y, 150 + 600 + 1 + 150, 0.01);
}

// Where each black raster row lands, in dots from the top of the sheet.
std::vector<double> black_rows(const Page& page) {
  std::vector<double> rows;
  for (const ImageMark& image : page.images) {
    const Bitmap& b = *image.bitmap;
    for (int row = 0; row < b.height; ++row) {
      if (b.bits[static_cast<std::size_t>(row) * b.stride] != 0) rows.push_back(image.y + row);
    }
  }
  return rows;
}

TEST(Interpreter, VerticalMotionInsideRasterGraphics) {
  std::string row = std::string("\x1b*b1W\xff", 6);
  std::vector<Page> pages = render("\x1b*t300R\x1b*p0x300Y\x1b*r1A" + row + "\x1b*p+10Y" + row +
                                   "\x1b*b2Y" + row + "\x1b*b301Y" + row + "\x1b*rB");
  ASSERT_EQ(pages.size(), 1u);
  double top = 150 + 300;
  EXPECT_EQ(black_rows(pages[0]),
            (std::vector<double>{top, top + 11, top + 14, top + 14 + 1 + 301}));
  // Rows skipped by up to an inch stay in the picture; a larger gap starts another.
  EXPECT_EQ(pages[0].images.size(), 3u);
}

TEST(Interpreter, MotionIndexesResetWithTheOrientation) {
  // HMI 6/120 inch and 8 lines per inch, then landscape: 10 pitch and 6 lines per inch again.
  std::vector<Page> pages = render("\x1b&k6H\x1b&l8D\x1b&l1OabX\nY");
  ASSERT_EQ(pages.size(), 1u);
  const TextMark* x = find_text(pages[0], U'X');
  const TextMark* y = find_text(pages[0], U'Y');
  ASSERT_TRUE(x && y);
  EXPECT_NEAR(x->x, 60 + 2 * 30, 0.01);
  EXPECT_NEAR(x->y, 150 + 37.5, 0.01);
  EXPECT_NEAR(y->y, 150 + 37.5 + 50, 0.01);
}

TEST(Interpreter, ControlCodesInTransparentPrintAreCharacters) {
  struct Case {
    const char* name;
    std::string job;
    std::vector<char32_t> codes;
    float x_of_last;
  };
  const Case cases[] = {
      {"PC-8 has characters for them",
       "\x1b(10U\x1b&p3X\x01\r\x1b",
       {U'\u263a', U'\u266a', U'\u2190'},
       75 + 60},
      {"Roman-8 leaves them blank, with their advance", "\x1b&p2X\x0d\x0aX", {U'X'}, 75 + 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Page> pages = render(c.job);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].text.size(), c.codes.size());
    for (std::size_t i = 0; i < c.codes.size(); ++i) EXPECT_EQ(pages[0].text[i].code, c.codes[i]);
    EXPECT_NEAR(pages[0].text.back().x, c.x_of_last, 0.01);
    EXPECT_NEAR(pages[0].text.back().y, 187.5, 0.01);
  }
}

TEST(Interpreter, PageSizesAndDuplexSides) {
  struct Case {
    const char* name;
    std::string job;
    std::vector<std::string> sides;  // the characters of each side, in order
    std::vector<double> heights;
  };
  const Case cases[] = {
      {"each page at its paper size",
       "\x1b&l26Aa\x1b&l3Ab\x1b&l2Ac",
       {"a", "b", "c"},
       {3508, 4200, 3300}},
      {"envelopes and A5 at their size",
       "\x1b&l81Aa\x1b&l80Ab\x1b&l90Ac\x1b&l91Ad\x1b&l100Ae\x1b&l25Af",
       {"a", "b", "c", "d", "e", "f"},
       {2850, 2250, 2598, 2704, 2952, 2480}},
      {"duplex: each side a page", "\x1b&l1Sa\fb\fc", {"a", "b", "c"}, {3300, 3300, 3300}},
      {"the back side after a front", "\x1b&l1Sa\x1b&a2Gb", {"a", "b"}, {3300, 3300}},
      {"a front side after a front leaves its back blank",
       "\x1b&l1Sa\x1b&a1Gb",
       {"a", "", "b"},
       {3300, 3300, 3300}},
      {"the back side of a blank front", "\x1b&l2S\x1b&a2Gb", {"", "b"}, {3300, 3300}},
      {"next side", "\x1b&l1S\x1b&a0Gb", {"", "b"}, {3300, 3300}},
      {"a blank back at the end is not drawn", "\x1b&l1Sa\x1b&a1G", {"a"}, {3300}},
      {"in simplex, side selection ejects a marked page",
       "a\x1b&a2G\x1b&a2Gb",
       {"a", "b"},
       {3300, 3300}},
      {"duplex off ends the sheet", "\x1b&l1Sa\x1b&l0Sb\fc", {"a", "b", "c"}, {3300, 3300, 3300}},
      {"copies repeat the sheet, both sides",
       "\x1b&l1S\x1b&l2Xa\fb\fc",
       {"a", "b", "a", "b", "c", "", "c"},
       {3300, 3300, 3300, 3300, 3300, 3300, 3300}},
      {"a reset ends the sheet",
       "\x1b&l1Sa\x1b"
       "E\x1b&l1Sb",
       {"a", "", "b"},
       {3300, 3300, 3300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Page> pages = render(c.job);
    ASSERT_EQ(pages.size(), c.sides.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      std::string text;
      for (const TextMark& mark : pages[i].text) text += static_cast<char>(mark.code);
      EXPECT_EQ(text, c.sides[i]) << "side " << i + 1;
      EXPECT_EQ(pages[i].height, c.heights[i]) << "side " << i + 1;
      if (!text.empty()) {
        EXPECT_NEAR(pages[i].text[0].y, 187.5, 0.01);
      }
    }
  }
}

}  // namespace
}  // namespace pclrender
