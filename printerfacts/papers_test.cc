#include "printerfacts/papers.h"

#include <gtest/gtest.h>

#include <string>

namespace printerfacts {
namespace {

std::string name_of(Paper paper, Orientation orientation) {
  return std::string(facts_of(paper).name) +
         (orientation == Orientation::portrait ? " portrait" : " landscape");
}

// The printer's logical page table at 300 dpi: the sheet as turned, the logical page's offset
// from the sheet's left edge and its width, and no dot within 50 of any edge.
TEST(Papers, GeometryIsThePrintersLogicalPageTable) {
  struct Case {
    Paper paper;
    Orientation orientation;
    int sheet_width;
    int sheet_length;
    int offset;
    int width;
  };
  constexpr auto kPortrait = Orientation::portrait;
  constexpr auto kLandscape = Orientation::landscape;
  const Case cases[] = {
      {Paper::letter, kPortrait, 2550, 3300, 75, 2400},
      {Paper::letter, kLandscape, 3300, 2550, 60, 3180},
      {Paper::legal, kPortrait, 2550, 4200, 75, 2400},
      {Paper::legal, kLandscape, 4200, 2550, 60, 4080},
      // The table gives A4 as 2480 by 3507; its 297 mm are 3507.9 dots, kept as 3508.
      {Paper::a4, kPortrait, 2480, 3508, 71, 2338},
      {Paper::a4, kLandscape, 3508, 2480, 59, 3389},
      {Paper::executive, kPortrait, 2175, 3150, 75, 2025},
      {Paper::executive, kLandscape, 3150, 2175, 60, 3030},
      // The papers a job selects by its page size command alone; the sheet's sides cut to a
      // whole dot, the metric ones 71 and 59 dots in, as A4.
      {Paper::a5, kPortrait, 1748, 2480, 71, 1606},
      {Paper::a5, kLandscape, 2480, 1748, 59, 2362},
      {Paper::b5, kPortrait, 2078, 2952, 71, 1936},
      {Paper::b5, kLandscape, 2952, 2078, 59, 2834},
      {Paper::com10, kPortrait, 1237, 2850, 75, 1087},
      {Paper::com10, kLandscape, 2850, 1237, 60, 2730},
      {Paper::monarch, kPortrait, 1162, 2250, 75, 1012},
      {Paper::monarch, kLandscape, 2250, 1162, 60, 2130},
      {Paper::dl, kPortrait, 1299, 2598, 71, 1157},
      {Paper::dl, kLandscape, 2598, 1299, 59, 2480},
      {Paper::c5, kPortrait, 1913, 2704, 71, 1771},
      {Paper::c5, kLandscape, 2704, 1913, 59, 2586},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(name_of(c.paper, c.orientation));
    EXPECT_EQ(sheet_width(c.paper, c.orientation), c.sheet_width);
    EXPECT_EQ(sheet_length(c.paper, c.orientation), c.sheet_length);
    EXPECT_EQ(logical_page(c.paper, c.orientation).offset, c.offset);
    EXPECT_EQ(logical_page(c.paper, c.orientation).width, c.width);
    const Area printable = printable_area(c.paper, c.orientation);
    EXPECT_EQ(printable.left, 50);
    EXPECT_EQ(printable.top, 50);
    EXPECT_EQ(printable.width, c.sheet_width - 100);
    EXPECT_EQ(printable.height, c.sheet_length - 100);
  }
}

// The logical page stands in the middle of the sheet (A4's within the 3507 of the table), and
// reaches past the printable area on both sides.
TEST(Papers, LogicalPageIsCentredOnTheSheet) {
  for (const PaperFacts& facts : papers()) {
    for (Orientation orientation : {Orientation::portrait, Orientation::landscape}) {
      SCOPED_TRACE(name_of(facts.paper, orientation));
      const LogicalPage& page = logical_page(facts.paper, orientation);
      const int across = sheet_width(facts.paper, orientation);
      EXPECT_LE(across - (2 * page.offset + page.width), 1);
      EXPECT_GE(across - (2 * page.offset + page.width), 0);
      EXPECT_LT(page.offset, kUnprintableEdge + 30);
      EXPECT_GT(page.offset, 0);
    }
  }
}

TEST(Papers, NamesAndCommandsFindTheirPaper) {
  for (std::size_t at = 0; at < papers().size(); ++at) {
    SCOPED_TRACE(std::string(papers()[at].name));
    EXPECT_EQ(static_cast<std::size_t>(papers()[at].paper), at);
    EXPECT_EQ(paper_of_size_command(papers()[at].size_command), papers()[at].paper);
  }
  struct Case {
    const char* text;
    std::optional<Paper> named;    // as a PageSize or media value
    std::optional<Paper> as_word;  // as --paper's value
  };
  const Case cases[] = {
      {"Letter", Paper::letter, std::nullopt},
      {"letter", Paper::letter, Paper::letter},
      {"LEGAL", Paper::legal, std::nullopt},
      {"a4", Paper::a4, Paper::a4},
      {"A4", Paper::a4, std::nullopt},
      {"na_letter_8.5x11in", Paper::letter, std::nullopt},
      {"iso_a4_210x297mm", Paper::a4, std::nullopt},
      {"na_legal_8.5x14in", Paper::legal, std::nullopt},
      // Executive is drawn where a job selects it, and offered nowhere.
      {"Executive", std::nullopt, std::nullopt},
      {"executive", std::nullopt, std::nullopt},
      {"A5", std::nullopt, std::nullopt},
      {"Env10", std::nullopt, std::nullopt},
      {"dl", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"letter ", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(paper_named(c.text), c.named);
    EXPECT_EQ(paper_of_word(c.text), c.as_word);
  }
  // The page size command's numbers, as the printer takes them.
  const std::pair<int, Paper> commands[] = {
      {1, Paper::executive}, {2, Paper::letter}, {3, Paper::legal},  {26, Paper::a4},
      {25, Paper::a5},       {100, Paper::b5},   {81, Paper::com10}, {80, Paper::monarch},
      {90, Paper::dl},       {91, Paper::c5},
  };
  for (const auto& [value, paper] : commands)
    EXPECT_EQ(paper_of_size_command(value), paper) << value;
  const int unknown[] = {0, 4, 27, 45, 101, -2};
  for (int value : unknown) EXPECT_EQ(paper_of_size_command(value), std::nullopt) << value;
}

}  // namespace
}  // namespace printerfacts
