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

}  // namespace
}  // namespace picprint
