/*
 * Checks the mapping from a set number and a byte to a Unicode character, and the fallback for
 * numbers the printer's table lacks. The cases go through symbol_set_from_id first, as a selection
 * in a job would, and then through symbol_to_unicode.
 */
#include "pclrender/symbol_set.h"

#include <gtest/gtest.h>

#include <string>

namespace pclrender {
namespace {

// The formula of the SymbolSet enumerators, for sets without a name there: number(8, 'U') is 8 *
// 32 + 21 = 277.
int number(int value, char letter) { return value * 32 + (letter - 64); }

// Bytes as a PCL printer prints them in each set.
TEST(SymbolSet, EachSelectedSetDrawsItsOwnCharacters) {
  struct Case {
    const char* name;
    int id;
    std::uint8_t byte;
    char32_t character;
  };
  // C4h stands in three sets with three results, U+2500 in PC-8, U+00C4 in ISO 8859-1 and 0 in
  // ASCII, so a lookup in the wrong set shows up. An expected 0 means that the set has no
  // character for the byte.
  const Case cases[] = {
      {"Roman-8 e acute", number(8, 'U'), 0xC5, U'\u00E9'},
      {"Roman-8 lira", number(8, 'U'), 0xAF, U'\u20A4'},
      {"Roman-8 has no FFh", number(8, 'U'), 0xFF, 0},
      {"DEL is a shade", number(8, 'U'), 0x7F, U'\u2592'},
      {"PC-8 line drawing", number(10, 'U'), 0xC4, U'\u2500'},
      {"PC-8 control code picture", number(10, 'U'), 0x01, U'\u263A'},
      {"PC-8 house at DEL", number(10, 'U'), 0x7F, U'\u2302'},
      {"ISO 8859-1", number(0, 'N'), 0xC4, U'\u00C4'},
      {"ISO 8859-1 has no C1 controls", number(0, 'N'), 0x80, 0},
      {"Windows 1252 euro", number(19, 'U'), 0x80, U'\u20AC'},
      {"Windows 1252 quotes", number(19, 'U'), 0x93, U'\u201C'},
      {"Windows 1252 OE ligature", number(19, 'U'), 0x8C, U'\u0152'},
      {"Windows 1252 gap", number(19, 'U'), 0x81, 0},
      {"Windows 1252 Latin-1 half", number(19, 'U'), 0xD8, U'\u00D8'},
      {"ASCII has nothing above", number(0, 'U'), 0xC4, 0},
      {"an unknown set is Roman-8", number(99, 'U'), 0xC5, U'\u00E9'},
      {"controls print nothing outside the PC's code pages", number(19, 'U'), 0x01, 0},
      {"PC-850 control code picture", number(12, 'U'), 0x01, U'\u263A'},
      {"PC-852 house at DEL", number(17, 'U'), 0x7F, U'\u2302'},
      {"ISO 8859-2 has no C1 controls", number(2, 'N'), 0x9A, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(symbol_to_unicode(symbol_set_from_id(c.id), c.byte), c.character);
  }
}

// A known number has to come back unchanged; a fallback that took in too much would turn it into
// Roman-8.
TEST(SymbolSet, OnlyUnknownSetsFallBackToRoman8) {
  for (SymbolSet set : {SymbolSet::roman_8, SymbolSet::pc_8, SymbolSet::iso_8859_1,
                        SymbolSet::windows_1252, SymbolSet::ascii}) {
    SCOPED_TRACE(static_cast<int>(set));
    EXPECT_EQ(symbol_set_from_id(static_cast<int>(set)), set);
  }
  EXPECT_EQ(symbol_set_from_id(number(99, 'U')), SymbolSet::roman_8);
  // A negative number matches no set, so it takes the same fallback as 99U.
  EXPECT_EQ(symbol_set_from_id(-1), SymbolSet::roman_8);
}

}  // namespace
}  // namespace pclrender
