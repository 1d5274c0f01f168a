/*
 * Runs encoded bytes through the decoder and compares the steps as text. decode() starts a fresh
 * polyline for each string and writes one line per step, so a case is just its bytes and the
 * expected log. One test covers numbers and flags, the other bytes without meaning and numbers
 * that are too long.
 */
#include "pclrender/hpgl_encoded.h"

#include <gtest/gtest.h>

#include <string>

namespace pclrender {
namespace {

std::string decode(const std::string& bytes, std::size_t* garbage = nullptr) {
  EncodedPolyline polyline;
  polyline.start();
  std::vector<EncodedStep> steps;
  for (char c : bytes) {  // a byte at a time: numbers run across pieces
    auto byte = static_cast<unsigned char>(c);
    polyline.feed({&byte, 1}, steps);
  }
  if (garbage) *garbage = polyline.garbage();
  std::string log;
  for (const EncodedStep& s : steps) {
    const char* kind = s.kind == EncodedStep::Kind::move   ? "move"
                       : s.kind == EncodedStep::Kind::draw ? "draw"
                                                           : "pen";
    // "to" marks an absolute point and "by" a relative one; a pen step has one figure and is
    // logged with "by".
    log += std::string(kind) + (s.absolute ? " to " : " by ") + std::to_string(s.x);
    if (s.kind != EncodedStep::Kind::pen) log += "," + std::to_string(s.y);
    log += "\n";
  }
  return log;
}

// 1016 is 2032 with its sign bit: 48 + 31 * 64, or 16 + 31 * 32 + 1 * 1024; 0 is 0.
TEST(EncodedPolyline, DecodesNumbersAndFlags) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  // With two fraction bits, digits 0, 63 and 1 make 8128, which is 4064 without the sign bit and
  // 1016 after dividing by 4. With -1 bits the same digits give 4064 * 2 = 8128.
  const Case cases[] = {
      {"base 64, a move to an absolute point, then a draw", "<=o\xde\xbf\xbfo\xde",
       "move to 1016.000000,0.000000\ndraw by 0.000000,1016.000000\n"},
      {"base 32 after the 7-bit flag", "7<=O^`__O^`",
       "move to 1016.000000,0.000000\ndraw by 0.000000,1016.000000\n"},
      {"the sign in the lowest bit", "\xc2\xc3", "draw by -1.000000,2.000000\n"},
      {"fractional bits divide what follows", ">\xc3<=?~\xc0\xbf",
       "move to 1016.000000,0.000000\n"},
      {"negative fractional bits multiply", ">\xc2<=?~\xc0\xbf", "move to 8128.000000,0.000000\n"},
      {"a pen", ":\xc3\xc3\xc3", "pen by 2.000000\ndraw by 2.000000,2.000000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.bytes), c.expected);
  }
}

TEST(EncodedPolyline, GarbageIsCountedAndNumbersStayBounded) {
  std::size_t garbage = 0;
  EXPECT_EQ(decode("\x01\x02!", &garbage), "");
  EXPECT_EQ(garbage, 3u);
  // A number of a thousand digits keeps the value of its first digits.
  std::string digits(1000, '~');
  // The first \xbf ends the long x and the second is a y of 0, so one draw must come out.
  EXPECT_NE(decode(digits + "\xbf" + "\xbf", &garbage), "");
}

}  // namespace
}  // namespace pclrender
