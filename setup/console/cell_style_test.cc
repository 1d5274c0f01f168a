/*
 * Checks the translation of PC attributes to curses styles in two ways. Tables of chosen cases pin
 * the thresholds and the exact style for each kind of display, and a sweep over all 256 attribute
 * bytes confirms that the pair numbers from cell_style agree with the definitions from
 * colour_pairs.
 */
#include "setup/console/cell_style.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace setup::console {
namespace {

TEST(ColourSupport, ByColoursAndPairs) {
  struct Case {
    int colours;
    int pairs;
    ColourSupport expected;
  };
  // The cases sit on both sides of each limit: 63 and 64 pairs for eight colours, 128 and 129 for
  // sixteen. Many colours do not make up for few pairs, so 16 colours with 32 pairs give none.
  const Case cases[] = {
      {2, 64, ColourSupport::none},      {8, 63, ColourSupport::none},
      {8, 64, ColourSupport::eight},     {16, 128, ColourSupport::eight},
      {16, 129, ColourSupport::sixteen}, {256, 32767, ColourSupport::sixteen},
      {16, 32, ColourSupport::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.colours) + " colours, " + std::to_string(c.pairs) + " pairs");
    EXPECT_EQ(colour_support(c.colours, c.pairs), c.expected);
  }
}

TEST(CellStyle, ByAttributeAndAdapter) {
  struct Case {
    const char* name;
    std::uint8_t attribute;
    bool monochrome;
    ColourSupport colour;
    CellStyle expected;
  };
  // Expected values are attributes, pair and blank. With sixteen colours the pair is 1 +
  // background * 16 + foreground: 1Fh gives 1 + 16 + 15 = 32, and 9Eh gives 1 + 16 + 14 = 31 with
  // the top bit turned into blinking. With eight it is background * 8 + the low three bits, so 1Fh
  // gives 8 + 7 = 15 and bold carries the brightness. The monochrome rows vary the colour support
  // to show that it has no effect there.
  const Case cases[] = {
      {"MonoNormal", 0x07, true, ColourSupport::sixteen, {A_NORMAL, 0, false}},
      {"MonoBright", 0x0F, true, ColourSupport::sixteen, {A_BOLD, 0, false}},
      {"MonoUnderline", 0x01, true, ColourSupport::none, {A_UNDERLINE, 0, false}},
      {"MonoBrightUnderline", 0x09, true, ColourSupport::none, {A_UNDERLINE | A_BOLD, 0, false}},
      {"MonoReverse", 0x70, true, ColourSupport::eight, {A_REVERSE, 0, false}},
      {"MonoBlank", 0x00, true, ColourSupport::none, {A_NORMAL, 0, true}},
      {"MonoBrightBlankIsStillBlank", 0x08, true, ColourSupport::none, {A_BOLD, 0, true}},
      {"MonoBlinking", 0x87, true, ColourSupport::none, {A_BLINK, 0, false}},
      {"MonoOtherBackgroundIsNormal", 0x17, true, ColourSupport::none, {A_NORMAL, 0, false}},
      {"SixteenBrightWhiteOnBlue", 0x1F, false, ColourSupport::sixteen, {A_NORMAL, 32, false}},
      {"SixteenSameColours", 0x44, false, ColourSupport::sixteen, {A_NORMAL, 69, true}},
      {"SixteenBlinking", 0x9E, false, ColourSupport::sixteen, {A_BLINK, 31, false}},
      {"EightBrightWhiteOnBlue", 0x1F, false, ColourSupport::eight, {A_BOLD, 15, false}},
      {"EightBlackOnBlack", 0x00, false, ColourSupport::eight, {A_NORMAL, 7, true}},
      {"EightBlueOnBlue", 0x11, false, ColourSupport::eight, {A_NORMAL, 8, true}},
      {"EightBrightBlueOnBlue", 0x19, false, ColourSupport::eight, {A_BOLD, 8, true}},
      {"NoColoursBackgroundReverses",
       0x1E,
       false,
       ColourSupport::none,
       {A_REVERSE | A_BOLD, 0, false}},
      {"NoColoursWhiteOnBlack", 0x07, false, ColourSupport::none, {A_NORMAL, 0, false}},
      {"NoColoursSameColours", 0x77, false, ColourSupport::none, {A_REVERSE, 0, true}},
      {"NoColoursBlinking", 0xF0, false, ColourSupport::none, {A_BLINK | A_REVERSE, 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CellStyle style = cell_style(c.attribute, c.monochrome, c.colour);
    EXPECT_EQ(style.attributes, c.expected.attributes);
    EXPECT_EQ(style.pair, c.expected.pair);
    EXPECT_EQ(style.blank, c.expected.blank);
  }
}

// Every attribute on a colour terminal: the pair it names is defined, and shows the PC's colours
// (bright as a colour of its own, or as bold) unless the cell is blank.
TEST(CellStyle, EveryColourAttributeNamesADefinedPairOfItsColours) {
  // A separate copy of the table, so a wrong entry in the tested code cannot also change the
  // expectation.
  constexpr short kPcColours[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  for (ColourSupport colour : {ColourSupport::eight, ColourSupport::sixteen}) {
    std::map<short, ColourPair> defined;
    for (const ColourPair& pair : colour_pairs(colour)) {
      // emplace reports false when the number is already there, which catches two definitions of
      // one pair.
      EXPECT_TRUE(defined.emplace(pair.number, pair).second) << "pair " << pair.number;
    }
    for (int attribute = 0; attribute < 256; ++attribute) {
      SCOPED_TRACE(std::string(colour == ColourSupport::eight ? "eight" : "sixteen") +
                   ", attribute " + std::to_string(attribute));
      const CellStyle style = cell_style(static_cast<std::uint8_t>(attribute), false, colour);
      auto found = defined.find(style.pair);
      // Must end the test on failure, since found is dereferenced next. Pair 0 is never in the
      // map, so a cell that names it fails here.
      ASSERT_NE(found, defined.end());
      const ColourPair& pair = found->second;
      const int foreground = attribute & 0x0F;
      const int background = (attribute >> 4) & 0x07;
      // Checked before blank cells are skipped, because a space still shows its background.
      EXPECT_EQ(pair.background, kPcColours[background]);
      EXPECT_EQ((style.attributes & A_BLINK) != 0, (attribute & 0x80) != 0);
      if (style.blank) continue;  // a space: its foreground is not seen
      if (colour == ColourSupport::sixteen) {
        // Bright colours are the curses colour plus 8, not the PC number: bright blue is
        // COLOR_BLUE + 8.
        EXPECT_EQ(pair.foreground, kPcColours[foreground & 7] + (foreground & 8));
      } else {
        EXPECT_EQ(pair.foreground, kPcColours[foreground & 7]);
        EXPECT_EQ((style.attributes & A_BOLD) != 0, (foreground & 8) != 0);
      }
    }
  }
}

}  // namespace
}  // namespace setup::console
