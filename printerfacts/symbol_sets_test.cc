#include "printerfacts/symbol_sets.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/code_page_437.h"

namespace printerfacts {
namespace {

TEST(SymbolSets, EachIsFoundByItsIdAndNumber) {
  std::set<int> numbers;
  for (const SymbolSet& set : symbol_sets()) {
    SCOPED_TRACE(std::string(set.id));
    EXPECT_EQ(find_symbol_set(set.id), &set);
    EXPECT_TRUE(numbers.insert(symbol_set_number(set.id)).second);
  }
  EXPECT_EQ(symbol_sets().front().name, "Roman-8");
  EXPECT_EQ(find_symbol_set("19u"), nullptr);
  EXPECT_EQ(find_symbol_set("99U"), nullptr);

  struct Case {
    const char* id;
    int number;
  };
  const Case cases[] = {
      {"19U", 629},     {"8U", 277},   {"10U", 341}, {"0N", 14}, {"0U", 21},
      {"2047Z", 65530}, {"", -1},      {"U", -1},    {"19", -1}, {"19u", -1},
      {"-1U", -1},      {"2048U", -1}, {"1 U", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(symbol_set_number(c.id), c.number);
  }
}

// Bytes as a PCL printer prints them, each set drawn from 20h to FFh.
TEST(SymbolSets, CharactersAreThoseThePrinterPrints) {
  struct Case {
    const char* id;
    unsigned char byte;
    char32_t character;
  };
  const Case cases[] = {
      {"8U", 0x41, U'A'},
      {"8U", 0x7F, U'\u2592'},
      {"8U", 0x80, 0},
      {"8U", 0xA0, U'\u00A0'},
      {"8U", 0xAF, U'\u20A4'},
      {"8U", 0xC5, U'\u00E9'},
      {"8U", 0xFC, U'\u25A0'},
      {"8U", 0xFF, 0},
      {"10U", 0x01, U'\u263A'},
      {"10U", 0x7F, U'\u2302'},
      {"10U", 0x82, U'\u00E9'},
      {"10U", 0xC4, U'\u2500'},
      {"10U", 0xFF, U'\u00A0'},
      {"0N", 0x7F, U'\u2592'},
      {"0N", 0x80, 0},
      {"0N", 0x9F, 0},
      {"0N", 0xA4, U'\u00A4'},
      {"0N", 0xFF, U'\u00FF'},
      {"19U", 0x7F, U'\u2592'},
      {"19U", 0x80, U'\u20AC'},
      {"19U", 0x81, 0},
      {"19U", 0x8C, U'\u0152'},
      {"19U", 0x8D, 0},
      {"19U", 0x93, U'\u201C'},
      {"19U", 0x94, U'\u201D'},
      {"19U", 0x9F, U'\u0178'},
      {"19U", 0xA4, U'\u00A4'},
      {"19U", 0xD8, U'\u00D8'},
      {"0U", 0x7E, U'~'},
      {"0U", 0x7F, U'\u2592'},
      {"0U", 0xA0, 0},
      {"0U", 0xE9, 0},
      // Symbol, as the PostScript fonts' standard encoding of it
      {"19M", 0x20, U' '},
      {"19M", 0x22, U'\u2200'},
      {"19M", 0x41, U'\u0391'},
      {"19M", 0x61, U'\u03B1'},
      {"19M", 0x66, U'\u03C6'},
      {"19M", 0x7F, 0},
      {"19M", 0xA0, 0},
      {"19M", 0xA5, U'\u221E'},
      {"19M", 0xD3, U'\u00A9'},
      {"19M", 0xE3, U'\u00A9'},
      {"19M", 0xE5, U'\u2211'},
      {"19M", 0xE6, U'\u239B'},
      {"19M", 0xF2, U'\u222B'},
      {"19M", 0xF0, 0},
      {"19M", 0xFF, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " byte " + std::to_string(c.byte));
    const SymbolSet* set = find_symbol_set(c.id);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->characters[c.byte], c.character);
  }
}

// The pictures of the PC's control codes (printed only as transparent data) may repeat a
// character of the set's printable bytes: PC-850 has its section sign at 15h and F5h. Symbol
// has its marks twice, serif and sans-serif; and its letters are not ASCII's, nor are PS Text's
// quotes.
TEST(SymbolSets, EveryCharacterHasOneByteAndAsciiIsEverywhereTheSame) {
  const std::set<std::pair<std::string_view, int>> second_designs = {
      {"19M", 0xE2}, {"19M", 0xE3}, {"19M", 0xE4}};
  for (const SymbolSet& set : symbol_sets()) {
    SCOPED_TRACE(std::string(set.id));
    std::map<char32_t, int> byte_of[2];  // among the control codes, among the rest
    for (int byte = 0; byte < 256; ++byte) {
      const char32_t c = set.characters[byte];
      if (c == 0 || second_designs.contains({set.id, byte})) continue;
      auto [at, first] = byte_of[byte < 0x20 ? 0 : 1].emplace(c, byte);
      EXPECT_TRUE(first) << "U+" << std::hex << static_cast<unsigned>(c) << " at " << at->second
                         << " and " << byte;
    }
    for (int byte = 0x20; byte < 0x7F; ++byte) {
      if (set.id == "19M" || (set.id == "10J" && (byte == 0x27 || byte == 0x60))) continue;
      EXPECT_EQ(set.characters[byte], char32_t(byte));
    }
    EXPECT_EQ(set.characters[0], 0u);
  }
}

// The character that the C library's converter gives a byte in `charset`, 0 where it gives
// none or a C1 control (which prints nothing); nullopt where it has no such charset.
std::optional<char32_t> converted(const char* charset, unsigned char byte) {
  iconv_t converter = iconv_open("UTF-32BE", charset);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[4] = {};
  char* in_at = in;
  char* out_at = reinterpret_cast<char*>(out);
  std::size_t in_left = sizeof in;
  std::size_t out_left = sizeof out;
  const bool done = iconv(converter, &in_at, &in_left, &out_at, &out_left) == 0 && out_left == 0;
  iconv_close(converter);
  if (!done) return 0;
  const char32_t c =
      char32_t{out[0]} << 24 | char32_t{out[1]} << 16 | char32_t{out[2]} << 8 | out[3];
  return c >= 0x80 && c < 0xA0 ? 0 : c;
}

// The bytes beyond ASCII of each set, against an independent table of the same sets.
TEST(SymbolSets, HighBytesAreThoseOfTheCLibrarysConverter) {
  struct Case {
    const char* id;
    const char* charset;
  };
  const Case cases[] = {
      {"8U", "HP-ROMAN8"},  {"10U", "IBM437"},    {"0N", "ISO-8859-1"},  {"19U", "CP1252"},
      {"2N", "ISO-8859-2"}, {"5N", "ISO-8859-9"}, {"9N", "ISO-8859-15"}, {"12U", "IBM850"},
      {"17U", "IBM852"},    {"9E", "CP1250"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const SymbolSet* set = find_symbol_set(c.id);
    ASSERT_NE(set, nullptr);
    if (!converted(c.charset, 0x80)) GTEST_SKIP() << "the C library converts no " << c.charset;
    for (int byte = 0x80; byte < 0x100; ++byte) {
      EXPECT_EQ(set->characters[static_cast<std::size_t>(byte)],
                converted(c.charset, static_cast<unsigned char>(byte)))
          << "byte " << std::hex << byte;
    }
  }
}

// The printer's Courier and Line Printer fonts carry every text set, its Symbol font the Symbol
// set alone; a typeface it has no font of carries none.
TEST(SymbolSets, CourierAndLinePrinterCarryEveryTextSet) {
  for (const SymbolSet& set : symbol_sets()) {
    SCOPED_TRACE(std::string(set.id));
    const bool symbols = set.id == "19M";
    EXPECT_EQ(carries(set, kCourier), !symbols);
    EXPECT_EQ(carries(set, kLinePrinter), !symbols);
    EXPECT_EQ(carries(set, kSymbol), symbols);
    EXPECT_FALSE(carries(set, 4148));  // Univers
    EXPECT_FALSE(carries(set, -1));
  }
  EXPECT_EQ(kCourier, 3);
  EXPECT_EQ(kLinePrinter, 0);
}

TEST(SymbolSets, Pc8IsThePcsCodePage437) {
  const SymbolSet* pc8 = find_symbol_set("10U");
  ASSERT_NE(pc8, nullptr);
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(pc8->characters[byte], platform::cp437_to_unicode(static_cast<std::uint8_t>(byte)));
  }
}

}  // namespace
}  // namespace printerfacts
