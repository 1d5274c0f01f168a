/*
 * Checks visible_text() against a table of inputs with their expected escapes, then against a
 * string of all 256 byte values. The table sets valid characters beside near misses, such as the
 * last C1 neighbour U+00A0, and feeds each result back in to show that a second pass changes
 * nothing.
 */
#include "platform/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(VisibleText, ControlCharactersAndBrokenBytesShowAsEscapesAndTheRestAsItIs) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  // Literals are split after some escapes because \x takes every hex digit that follows, so
  // "\x9b31m" would read 31 as part of the number. The C0 case gives its length, as its first byte
  // is NUL and would end a C string.
  const Case cases[] = {
      {"plain ASCII", "notes[1].txt -o tab-size=8 'a b'", "notes[1].txt -o tab-size=8 'a b'"},
      {"a backslash, as DOS names have it", "C:\\DOC\\A.TXT", "C:\\DOC\\A.TXT"},
      {"ESC of a terminal command", "a\x1b[2Jb", "a\\e[2Jb"},
      {"tab, line feed, carriage return", "a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"other C0 bytes and DEL", std::string("\x00\x01\x07\x0c\x1f\x7f", 6),
       "\\x00\\x01\\x07\\x0c\\x1f\\x7f"},
      {"UTF-8 beyond ASCII", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x96\xa8",
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x96\xa8"},
      {"a C1 control as UTF-8 (CSI)",
       "c1 \xc2\x9b"
       "31m",
       "c1 \\xc2\\x9b31m"},
      {"the first character past C1", "\xc2\xa0", "\xc2\xa0"},
      {"a Latin-1 byte, no UTF-8", "caf\xe9", "caf\\xe9"},
      {"a raw C1 byte",
       "\x9b"
       "31m",
       "\\x9b31m"},
      {"a sequence cut short by the end", "cut \xe2\x82", "cut \\xe2\\x82"},
      {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"an overlong in three bytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(visible_text(c.text), c.shown);
    EXPECT_EQ(visible_text(c.shown), c.shown) << "shown again, it is the same";
  }
}

// In ascending order each lead byte is followed by a higher lead or invalid byte, never a
// continuation byte, so everything from 0x80 up comes out escaped.
TEST(VisibleText, NoByteOfItsResultIsAControlCharacter) {
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  for (unsigned char c : visible_text(every_byte)) EXPECT_FALSE(c < 0x20 || c == 0x7F) << int(c);
}

}  // namespace
}  // namespace platform
