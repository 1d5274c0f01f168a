/*
 * Feeds byte strings through the text parser and compares the codes and the number of broken steps
 * for the four parsing methods. The second test covers the mapping from command values to methods,
 * including values that name none.
 */
#include "pclrender/text_parsing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pclrender {
namespace {

struct Parsed {
  std::vector<std::uint32_t> codes;
  int broken = 0;
};

// Uses a fresh parser for each string, so no half-read character carries over between cases. One
// step may add to both results, because a byte that cuts a sequence short can be a character
// itself.
Parsed parse(TextParsing::Method method, const std::string& bytes) {
  TextParsing parsing;
  parsing.set_method(method);
  Parsed parsed;
  for (char byte : bytes) {
    TextParsing::Step step = parsing.feed(static_cast<unsigned char>(byte));
    if (step.broken) ++parsed.broken;
    if (step.code) parsed.codes.push_back(*step.code);
  }
  return parsed;
}

TEST(TextParsing, BytesMakeTheCharactersOfTheMethod) {
  using Method = TextParsing::Method;
  struct Case {
    const char* name;
    Method method;
    std::string bytes;
    std::vector<std::uint32_t> codes;
    int broken;
  };
  // Broken counts are per sequence, not per byte: C0h AFh and E0h 80h AFh are two overlong forms
  // and count 2. In the case beyond U+10FFFF, F4h 90h 80h 80h counts once when its last byte
  // arrives, and F5h once more as a byte that starts nothing. In the two-byte case 0Dh and 20h lie
  // below 21h and stand alone, while 4Eh 2Dh joins to 4E2Dh.
  const Case cases[] = {
      {"one byte a character", Method::one_byte, "a\xc3\xa9", {'a', 0xC3, 0xA9}, 0},
      {"UTF-8 of one to four bytes",
       Method::utf8,
       "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
       {'a', 0xE9, 0x20AC, 0x1F600},
       0},
      {"UTF-8 control codes", Method::utf8, "\r\n", {'\r', '\n'}, 0},
      {"a stray continuation byte",
       Method::utf8,
       "a\x80"
       "b",
       {'a', 'b'},
       1},
      {"a lead byte cut short", Method::utf8, "\xe2\x82x", {'x'}, 1},
      {"an overlong form", Method::utf8, "\xc0\xaf\xe0\x80\xaf", {}, 2},
      {"a surrogate", Method::utf8, "\xed\xa0\x80", {}, 1},
      {"beyond U+10FFFF", Method::utf8, "\xf4\x90\x80\x80\xf5", {}, 2},
      {"two bytes from 21h", Method::two_byte, "\r\x4e\x2d\x20", {'\r', 0x4E2D, ' '}, 0},
      {"two bytes from a lead byte",
       Method::two_byte_from_lead,
       "a\x81\x40"
       "b",
       {'a', 0x8140, 'b'},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed parsed = parse(c.method, c.bytes);
    EXPECT_EQ(parsed.codes, c.codes);
    EXPECT_EQ(parsed.broken, c.broken);
  }
}

TEST(TextParsing, TheValuesOfTheCommand) {
  using Method = TextParsing::Method;
  EXPECT_EQ(TextParsing::method_of(0), Method::one_byte);
  EXPECT_EQ(TextParsing::method_of(1), Method::one_byte);
  EXPECT_EQ(TextParsing::method_of(21), Method::two_byte);
  EXPECT_EQ(TextParsing::method_of(31), Method::two_byte_from_lead);
  EXPECT_EQ(TextParsing::method_of(83), Method::utf8);
  // A number between known values is refused, not rounded to a neighbour.
  EXPECT_EQ(TextParsing::method_of(2), std::nullopt);
  EXPECT_EQ(TextParsing::method_of(-1), std::nullopt);
}

}  // namespace
}  // namespace pclrender
