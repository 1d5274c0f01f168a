/*
 * Runs the parser over well-formed lists, comparing the pages selected and the last page, and over
 * malformed ones, which must give no value.
 */
#include "twoup/page_ranges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace twoup {
namespace {

// The pages from 1 to 12 that `ranges` selects, and its last.
std::vector<int> selected(const PageRanges& ranges) {
  std::vector<int> pages;
  for (int page = 1; page <= 12; ++page) {
    if (ranges.selects(page)) pages.push_back(page);
  }
  return pages;
}

// twoup's words and IPP's alike: both programs take every form, and refuse the same.
TEST(PageRanges, EveryFormOfTwoupAndOfIppReadsTheSame) {
  struct Case {
    const char* text;
    std::vector<int> pages;
    int last;
  };
  constexpr int kOpen = PageRanges::kOpen;
  // In "11,1" the pages ascend because selected() counts upwards, while last is 11, the highest
  // page and not the final item's.
  const Case cases[] = {
      {"3", {3}, 3},
      {"2-5", {2, 3, 4, 5}, 5},
      {"10-", {10, 11, 12}, kOpen},
      {"-2", {1, 2}, 2},
      {"1,4-5,9", {1, 4, 5, 9}, 9},
      {"11,1", {1, 11}, 11},
      {"4-4", {4}, 4},
      {"1,10-2147483647", {1, 10, 11, 12}, kOpen},
      {"2147483647", {}, kOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<PageRanges> ranges = parse_page_ranges(c.text);
    // ASSERT ends the test here on failure, since the lines below dereference `ranges`.
    ASSERT_TRUE(ranges);
    EXPECT_EQ(selected(*ranges), c.pages);
    EXPECT_EQ(ranges->last(), c.last);
  }
}

TEST(PageRanges, MalformedRangesAreRefused) {
  // "2147483648" is one past the largest 32-bit int, so from_chars reports an error; "0-3" fails
  // on its first number alone.
  for (const char* text : {"", "0", "-", "3-2", "1,,3", ",1", "1,", "a", "1-a", "2147483648",
                           "1-2147483648", "+3", " 3", "3 ", "1--2", "0-3"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_page_ranges(text));
  }
}

}  // namespace
}  // namespace twoup
