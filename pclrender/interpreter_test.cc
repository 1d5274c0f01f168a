#include "pclrender/interpreter.h"

#include <gtest/gtest.h>

#include <string_view>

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
  std::vector<Page> pages = render("\x1b" "EA");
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
