#include "twoup/symbol_sets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printerfacts/symbol_sets.h"

namespace twoup {
namespace {

struct Listed {
  SymbolSet set;
  std::string_view id;
};
constexpr Listed kSets[] = {{SymbolSet::pc8, "10U"},
                            {SymbolSet::windows_1252, "19U"},
                            {SymbolSet::iso_8859_1, "0N"},
                            {SymbolSet::roman_8, "8U"}};

// What a listing sends in a set is what the printer's table, which pclrender draws, says.
TEST(SymbolSets, EachSetPrintsTheCharactersOfThePrintersTable) {
  for (const Listed& listed : kSets) {
    SCOPED_TRACE(std::string(listed.id));
    EXPECT_EQ(select_command(listed.set), "\x1b(" + std::string(listed.id));
    EXPECT_LE(select_command(listed.set).size(), kSelectCommandRoom);
    const printerfacts::SymbolSet* table = printerfacts::find_symbol_set(listed.id);
    ASSERT_NE(table, nullptr);
    // PC-8 prints its FFh, a no-break space, as a blank (see pc8_byte).
    const int last = listed.set == SymbolSet::pc8 ? 0xFE : 0xFF;
    for (int byte = 0x20; byte <= last; ++byte) {
      const char32_t c = table->characters[static_cast<std::size_t>(byte)];
      if (byte == 0x7F || c == 0) continue;
      EXPECT_EQ(symbol_set_byte(listed.set, c), byte) << "U+" << std::hex << unsigned(c);
    }
  }
}

TEST(SymbolSets, NoCharacterPrintsAsAControlByte) {
  for (const Listed& listed : kSets) {
    SCOPED_TRACE(std::string(listed.id));
    for (char32_t c = 0; c < 0x110000; ++c) {
      const unsigned char printed = symbol_set_byte(listed.set, c);
      if (printed < 0x20 || printed == 0x7F) FAIL() << "U+" << std::hex << unsigned(c);
    }
  }
}

TEST(SymbolSets, TheChoiceIsTheFirstSetThatLacksTheFewest) {
  struct Case {
    const char* name;
    std::u32string characters;
    SymbolSet chosen;
  };
  const Case cases[] = {
      {"PC-8 first", U"\u00E9\u2500", SymbolSet::pc8},
      {"PC-8 with its look-alikes", U"\u201C\u201D\u2014", SymbolSet::pc8},
      {"the euro sign in Windows 1252", U"\u00E9\u20AC", SymbolSet::windows_1252},
      {"the fewest missing", U"\u2260\u00D8\u00E9", SymbolSet::windows_1252},
      {"a tie goes to PC-8", U"\u2500\u20AC", SymbolSet::pc8},
      {"none that any set has", U"\u2260", SymbolSet::pc8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SymbolSetChoice choice;
    for (char32_t each : c.characters) choice.add(each);
    EXPECT_EQ(choice.choice(), c.chosen);
  }
}

}  // namespace
}  // namespace twoup
