// What a job may ask for is bounded: the pictures of a sheet, the characters it downloads.
#include <gtest/gtest.h>

#include <string>

#include "pclrender/interpreter.h"
#include "pclrender/test_jobs.h"

namespace pclrender {
namespace {

using testing::font_with_a;
using testing::repeated;

class KeptSheets : public PageSink {
 public:
  std::vector<Page> pages;
  bool emit(const Page& page) override {
    pages.push_back(page);
    return true;
  }
};

struct Outcome {
  std::vector<Page> pages;
  std::map<std::string, long> skipped;
};

Outcome interpret(const std::string& job) {
  KeptSheets sheets;
  Interpreter interpreter(sheets, Paper::letter);
  PclParser parser(interpreter);
  parser.feed(std::span(reinterpret_cast<const unsigned char*>(job.data()), job.size()));
  parser.finish();
  interpreter.end_job();
  return {sheets.pages, interpreter.skipped_counts()};
}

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

TEST(InterpreterLimits, EachSheetCarriesItsCopies) {
  Outcome outcome = interpret("\x1b&l3Xone\f\x1b&l1Xtwo\f");
  ASSERT_EQ(outcome.pages.size(), 4u);
  EXPECT_EQ(outcome.pages[0].copies, 3);
  EXPECT_EQ(outcome.pages[3].copies, 1);
}

}  // namespace
}  // namespace pclrender
