// What a job may ask for is bounded: the pictures of a sheet, the characters it downloads.
#include <gtest/gtest.h>

#include <string>

#include "pclrender/interpreted_job.h"
#include "pclrender/interpreter.h"
#include "pclrender/test_jobs.h"

namespace pclrender {
namespace {

using testing::font_with_a;
using testing::repeated;

using testing::interpret;
using testing::Outcome;

TEST(InterpreterLimits, EveryPictureOfASheetCountsAgainstItsLimit) {
  constexpr std::size_t kBeyond = 1000;
  struct Case {
    const char* name;
    std::string job;
    std::string note;
  };
  const Case cases[] = {
      // Each raster block of one row at the top of the page is a picture of its own.
      {"raster blocks",
       repeated("\x1b*rB\x1b&a0V\x1b*r1A\x1b*b1Wx", Interpreter::kMaxImagesPerPage + kBeyond),
       "pictures beyond the limit of one sheet"},
      {"downloaded characters",
       font_with_a(8, 1, "\xff") + repeated("\x1b&a0HA", Interpreter::kMaxImagesPerPage + kBeyond),
       "pictures beyond the limit of one sheet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = interpret(c.job);
    ASSERT_EQ(outcome.pages.size(), 1u);
    EXPECT_EQ(outcome.pages[0].images.size(), Interpreter::kMaxImagesPerPage);
    EXPECT_EQ(outcome.skipped[c.note], static_cast<long>(kBeyond));
  }
}

TEST(InterpreterLimits, ACharacterThatCannotBeDrawnIsPassedOverAndCounted) {
  struct Case {
    const char* name;
    std::string font;
    std::size_t images;  // of "AB", drawn from the download
    std::size_t text;    // drawn in the font in use before
    long not_taken;
  };
  const Case cases[] = {
      {"a character of no dots moves the cursor", font_with_a(0, 0, ""), 1, 1, 0},
      {"one wider than any picture", font_with_a(32768, 1, std::string(4096, '\xff')), 0, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = interpret(c.font + "AB");
    ASSERT_EQ(outcome.pages.size(), 1u);
    EXPECT_EQ(outcome.pages[0].images.size(), c.images);
    EXPECT_EQ(outcome.pages[0].text.size(), c.text);
    EXPECT_EQ(outcome.skipped["downloaded character not taken"], c.not_taken);
  }
}

// What each sheet handed on held, without keeping the sheets.
class SheetSizes : public PageSink {
 public:
  std::vector<std::size_t> marks;
  std::vector<std::size_t> raster_bytes;
  bool emit(const Page& page) override {
    marks.push_back(page.marks());
    std::size_t bytes = 0;
    for (const ImageMark& image : page.images) bytes += image.bitmap->bits.size();
    raster_bytes.push_back(bytes);
    return true;
  }
};

SheetSizes sizes_of(const std::string& job) {
  SheetSizes sheets;
  Interpreter interpreter(sheets, Paper::letter);
  PclParser parser(interpreter);
  parser.feed(std::span(reinterpret_cast<const unsigned char*>(job.data()), job.size()));
  parser.finish();
  interpreter.end_job();
  return sheets;
}

// In duplex with copies the front waits in memory for its back: the two sides share the limits
// of one sheet.
TEST(InterpreterLimits, AFrontHeldForItsBackSharesItsLimits) {
  const std::string two_copies = "\x1b&l1S\x1b&l2X";
  // Rules at one spot, 2 bytes each.
  const std::size_t front_rules = Interpreter::kMaxMarksPerPage * 3 / 4;
  const std::string rules = "\x1b*c3a3b" + repeated("0p", front_rules - 1) + "0P";
  SheetSizes marked = sizes_of(two_copies + rules + "\f" + rules + "\f");
  ASSERT_EQ(marked.marks.size(), 4u);
  EXPECT_EQ(marked.marks[0], front_rules);
  EXPECT_EQ(marked.marks[1], Interpreter::kMaxMarksPerPage - front_rules);
  EXPECT_EQ(marked.marks[2], marked.marks[0]);

  // Blocks of 900,000 raster bytes: 300 bytes a row, one row repeated by delta rows.
  constexpr std::size_t kBlockBytes = 300 * 3000;
  const std::string block = "\x1b&a0V\x1b*t300R\x1b*b0M\x1b*r1A\x1b*b300W" +
                            std::string(300, '\xff') + "\x1b*b3M" + repeated("\x1b*b0W", 2999) +
                            "\x1b*rB";
  const std::size_t front_blocks = Interpreter::kMaxRasterBytesPerPage / kBlockBytes * 3 / 4;
  const std::string raster = repeated(block, front_blocks);
  SheetSizes pictured = sizes_of(two_copies + raster + "\f" + raster + "\f");
  ASSERT_EQ(pictured.raster_bytes.size(), 4u);
  EXPECT_EQ(pictured.raster_bytes[0], front_blocks * kBlockBytes);
  EXPECT_LE(pictured.raster_bytes[0] + pictured.raster_bytes[1],
            Interpreter::kMaxRasterBytesPerPage);
  EXPECT_GT(pictured.raster_bytes[1], 0u);

  // Without copies nothing is held: each side has the whole of the limits.
  SheetSizes single = sizes_of("\x1b&l1S" + rules + "\f" + rules + "\f");
  EXPECT_EQ(single.marks, (std::vector<std::size_t>{front_rules, front_rules}));
}

TEST(InterpreterLimits, EachSheetCarriesItsCopies) {
  Outcome outcome = interpret("\x1b&l3Xone\f\x1b&l1Xtwo\f");
  ASSERT_EQ(outcome.pages.size(), 4u);
  EXPECT_EQ(outcome.pages[0].copies, 3);
  EXPECT_EQ(outcome.pages[3].copies, 1);
}

}  // namespace
}  // namespace pclrender
