/*
 * Tests the readers of the option values and the check that keeps the picture on the sheet,
 * without running the key-letter parser. Messages are caught in a string stream and compared in
 * full, so a change of their wording in the code has to be made here too.
 */
#include "picprint/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace picprint {
namespace {

TEST(CommandLine, CopiesAndResolutionTakeOnlyTheirValues) {
  struct Case {
    const char* text;
    std::int16_t copies;
    bool copies_refused;
    std::int16_t resolution;
    bool resolution_refused;
  };
  // Each text is given to both readers, so most rows are good for one and refused by the other. "
  // 12abc" shows that leading blanks and trailing letters are tolerated, and "300.9" that reading
  // stops at the point.
  const Case cases[] = {
      {"1", 1, false, 100, true},     {"99", 99, false, 100, true},
      {"0", 1, true, 100, true},      {"100", 1, true, 100, false},
      {"150", 1, true, 150, false},   {"300", 1, true, 300, false},
      {"75", 75, false, 100, true},   {" 12abc", 12, false, 100, true},
      {"abc", 1, true, 100, true},    {"-5", 1, true, 100, true},
      {"", 1, true, 100, true},       {"65636", 1, true, 100, true},  // no 16-bit wrap to 100
      {"300.9", 1, true, 300, false}, {"99999999999999999999", 1, true, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::ostringstream err;
    EXPECT_EQ(copies_from(c.text, err), c.copies);
    EXPECT_EQ(err.str(), c.copies_refused ? "-c parm invalid, set to 1\n" : "");
    // Empties the stream, so that the message for copies does not count as one for the resolution.
    err.str("");
    EXPECT_EQ(resolution_from(c.text, err), c.resolution);
    EXPECT_EQ(err.str(), c.resolution_refused ? "-p parm invalid, set to 100\n" : "");
  }
}

TEST(CommandLine, PositionsAreInchesTruncatedToDecipoints) {
  struct Case {
    const char* text;
    std::int16_t decipoints;
  };
  // 1.9999 and -1.9999 give 1439 and -1439, which tells truncation toward zero from rounding down.
  // 45.5 inches make 32760, just inside 16 bits, and 45.6 no longer fits.
  const Case cases[] = {
      {"1.0", 720},
      {"0.25", 180},
      {"1.9999", 1439},
      {"-0.5", -360},
      {"-1.9999", -1439},
      {" \t2", 1440},
      {"abc", 0},
      {"", 0},
      {"1.5in", 1080},
      {"45.5", 32760},
      // Beyond 16 bits the position is held at the nearest value that fits.
      {"45.6", 32767},
      {"-45.6", -32768},
      {"1e300", 32767},
      {"-inf", -32768},
      {"nan", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decipoints_from(c.text), c.decipoints);
  }
}

// Texts such as "abc" and "1.5in", which decipoints_from reads as 0 and 1080, are refused here. A
// number that is merely too large is still accepted and held at the limit.
TEST(CommandLine, PositionsOfZovMustBeNumbers) {
  struct Case {
    const char* text;
    std::optional<std::int16_t> decipoints;
  };
  const Case cases[] = {
      {"1.0", 720},
      {" \t-0.5", -360},
      {"2 ", 1440},
      {"45.6", 32767},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"1.5in", std::nullopt},
      {"nan", std::nullopt},
      {"-inf", std::nullopt},
      {"1,5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(position_from(c.text), c.decipoints);
  }
}

TEST(CommandLine, APictureWhollyOffTheSheetGoesBackToTheDefaultPlace) {
  struct Case {
    std::int16_t resolution;
    std::int16_t horizontal;
    std::int16_t vertical;
    std::int16_t kept_horizontal;
    std::int16_t kept_vertical;
    const char* err;
  };
  // The rows sit on both sides of each edge. The legal sheet is 6120 by 10080 decipoints, so 6119
  // and 10079 are the last positions kept. At 300 dots per inch the frame is a third as wide, 1420
  // decipoints after truncation, which moves the left limit from -4261 to -1419. The row with
  // -1420 has a good vertical position, which has to survive the reset of the horizontal one.
  const Case cases[] = {
      {100, 0, 0, 0, 0, ""},
      {100, 6119, 10079, 6119, 10079, ""},
      {100, 6120, 10080, 810, 360, "-x parm invalid, set to 1.125\n-y parm invalid, set to 0.5\n"},
      {100, -4261, -5298, -4261, -5298, ""},  // one dot of the frame still on the sheet
      {100, -4262, -5299, 810, 360, "-x parm invalid, set to 1.125\n-y parm invalid, set to 0.5\n"},
      {300, -1420, 0, 810, 0, "-x parm invalid, set to 1.125\n"},
      {300, -1419, -1765, -1419, -1765, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.resolution << " " << c.horizontal << " " << c.vertical);
    JobSettings settings;
    settings.resolution = c.resolution;
    settings.horizontal = c.horizontal;
    settings.vertical = c.vertical;
    std::ostringstream err;
    keep_picture_on_page(settings, err);
    EXPECT_EQ(settings.horizontal, c.kept_horizontal);
    EXPECT_EQ(settings.vertical, c.kept_vertical);
    EXPECT_EQ(err.str(), c.err);
  }
}

}  // namespace
}  // namespace picprint
