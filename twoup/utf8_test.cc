/*
 * Runs tables of byte strings through the UTF-8 code: decode_utf8 takes one character from each,
 * and Utf8Check judges whole texts, first in one call and then one byte per call, so that the
 * state it keeps between calls is exercised too.
 */
#include "twoup/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "testsupport/bytes.h"

namespace twoup {
namespace {

using platform::testing::bytes_of;

TEST(Utf8, DecodesOneCharacterAndSaysHowLongItIs) {
  struct Case {
    const char* name;
    std::string bytes;
    char32_t code_point;
    std::size_t length;
  };
  // A broken sequence's length stops before the byte that breaks it: in E2 82 'z', 82h passes at
  // index 1 and 'z' fails at index 2, giving 2.
  const Case cases[] = {
      {"ASCII", "a\xc3", U'a', 1},
      {"two bytes", "\xc3\xa9z", U'\u00E9', 2},
      {"three bytes", "\xe2\x82\xac", U'\u20AC', 3},
      {"four bytes", "\xf0\x9f\x98\x80", U'\U0001F600', 4},
      {"highest code point", "\xf4\x8f\xbf\xbf", U'\U0010FFFF', 4},
      {"a lone continuation byte", "\x80", kNotUtf8, 1},
      {"overlong two bytes", "\xc1\xbf", kNotUtf8, 1},
      {"overlong three bytes", "\xe0\x9f\xbf", kNotUtf8, 1},
      {"a surrogate", "\xed\xa0\x80", kNotUtf8, 1},
      {"past 10FFFFh", "\xf4\x90\x80\x80", kNotUtf8, 1},
      {"a lead byte without its continuation", "\xe2\x82z", kNotUtf8, 2},
      {"byte FF", "\xff", kNotUtf8, 1},
      {"cut short by the end: more bytes needed", "\xf0\x9f\x98", kNotUtf8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Utf8Char decoded = decode_utf8(bytes_of(c.bytes));
    EXPECT_EQ(decoded.code_point, c.code_point);
    EXPECT_EQ(decoded.length, c.length);
  }
}

TEST(Utf8, CheckTellsValidTextBeyondAsciiInAnyPieces) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
    // Set as soon as a byte of 80h or more is met, so invalid texts expect true as well.
    bool beyond_ascii;
  };
  // With SSE2, 100 bytes make three 32-byte steps and leave 4 for the bytewise loop.
  const std::string long_ascii(100, 'a');
  const Case cases[] = {
      {"empty", "", true, false},
      {"ASCII", long_ascii, true, false},
      {"accents after long ASCII", long_ascii + "caf\xc3\xa9" + long_ascii, true, true},
      {"PC-8 text", long_ascii + "caf\x82", false, true},
      {"ends inside a character", "ok\xe2\x82", false, true},
      {"a surrogate", "\xed\xbf\xbf", false, true},
      {"byte FF", long_ascii + "\xff", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Whole, and a byte at a time (pieces that split every character).
    Utf8Check whole;
    whole.feed(bytes_of(c.text));
    EXPECT_EQ(whole.valid(), c.valid);
    EXPECT_EQ(whole.beyond_ascii(), c.beyond_ascii);
    Utf8Check pieces;
    // Stops at the first false, since nothing may be fed after that. An empty text feeds nothing.
    for (std::size_t i = 0; i < c.text.size() && pieces.feed(bytes_of(c.text).subspan(i, 1)); ++i) {
    }
    // The last feed result would not do: after E2 82 it is true, with one byte still due.
    EXPECT_EQ(pieces.valid(), c.valid);
  }
}

}  // namespace
}  // namespace twoup
