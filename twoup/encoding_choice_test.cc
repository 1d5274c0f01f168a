/*
 * Checks the choice of symbol set from the bottom up: first the byte each character prints as,
 * then the set that a run of characters leads to, then the whole decision for a file. Expected
 * bytes come from the printer's own table and, for PC-8, from the platform's code page 437, so the
 * two sources must agree. The file tests feed streams over bytes in memory and look only at the
 * resulting FileEncoding, not at what remains to be read. Most tests walk a table of cases, with
 * SCOPED_TRACE naming the one that failed.
 */
#include "twoup/encoding_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/code_page_437.h"
#include "printerfacts/symbol_sets.h"
#include "twoup/utf8.h"

namespace twoup {
namespace {

struct Listed {
  SymbolSet set;
  std::string_view id;
};
// Unicode is left out: its select command carries a second sequence after the id, so the exact
// comparison below would fail, and its text goes out as UTF-8 instead of one byte a character.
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
    // PC-8 prints its FFh, a no-break space, as a blank.
    const int last = listed.set == SymbolSet::pc8 ? 0xFE : 0xFF;
    for (int byte = 0x20; byte <= last; ++byte) {
      const char32_t c = table->characters[static_cast<std::size_t>(byte)];
      // A zero entry is a byte with no character, and DEL is never printed; byte_table passes over
      // both as well.
      if (byte == 0x7F || c == 0) continue;
      // A character that the table held at two bytes would fail here at the higher one, because
      // byte_table keeps the lowest.
      EXPECT_EQ(symbol_set_byte(listed.set, c), byte) << "U+" << std::hex << unsigned(c);
    }
  }
}

TEST(SymbolSets, NoCharacterPrintsAsAControlByte) {
  for (const Listed& listed : kSets) {
    SCOPED_TRACE(std::string(listed.id));
    // Runs to U+10FFFF, far past the end of the byte tables, so the "?" for characters beyond them
    // is covered too. FAIL leaves the test at the first bad character, which avoids a flood of
    // messages.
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
  // In "the fewest missing", PC-8 lacks two of the three characters and the other two sets lack
  // only U+2260, so Windows 1252 wins by coming before ISO 8859-1. In the tie, PC-8 lacks the euro
  // and Windows 1252 the line, one each, and the earlier set is taken.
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

TEST(Pc8Text, EveryCharacterOfTheSetPrintsAsItsByte) {
  // Stops before FFh, the no-break space, which prints as a blank and has its own case in the next
  // test.
  for (int byte = 0x80; byte < 0xFF; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(symbol_set_byte(SymbolSet::pc8,
                              platform::cp437_to_unicode(static_cast<std::uint8_t>(byte))),
              byte);
  }
  for (char32_t c = 0x20; c < 0x7F; ++c) {
    EXPECT_EQ(symbol_set_byte(SymbolSet::pc8, c), static_cast<unsigned char>(c));
  }
}

TEST(Pc8Text, NeitherControlBytesNorFFhArePrinted) {
  struct Case {
    char32_t character;
    unsigned char printed;
  };
  const Case cases[] = {
      {U'\u00A0', ' '},  // no-break space: its byte would be FFh
      {U'\u263A', '?'},  // the set's picture for 01h
      {U'\u2302', '?'},  // the set's picture for 7Fh
      {U'\u0085', '?'},  // a C1 control
      {U'\u2019', '\''}, {U'\u201C', '"'}, {U'\u2014', '-'}, {U'\u20AC', '?'}, {U'\U0001F600', '?'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.character));
    EXPECT_EQ(symbol_set_byte(SymbolSet::pc8, c.character), c.printed);
  }
  for (char32_t c = 0; c < 0x110000; ++c) {
    unsigned char printed = symbol_set_byte(SymbolSet::pc8, c);
    // Adds FFh to the limits tested for the other sets, where it is an ordinary character.
    if (printed < 0x20 || printed == 0x7F || printed == 0xFF)
      FAIL() << "U+" << std::hex << static_cast<unsigned>(c);
  }
}

// What each --encoding makes of a file and its name: how its bytes beyond ASCII are read, the
// set selected, and the byte that a character then prints as.
TEST(FileEncoding, EachOptionReadsTheFileAndChoosesItsSet) {
  // Mirrors FileEncoding's own Reading, which is private; the test rebuilds the value from the
  // public queries.
  enum class Read { undecided, bytes, utf8, latin1 };
  struct Case {
    const char* name;
    InputEncoding option;
    std::string text;
    std::string file_name;
    Read read;
    std::optional<SymbolSet> selected;
  };
  // With the euro in the name over ASCII text, PC-8 lacks one character and Windows 1252 none, so
  // the name alone decides. A name that is no UTF-8 cannot do so: ASCII text then counts as
  // undecided evidence and the file stays bytes. In the latin-1 case D8h is U+00D8, which PC-8
  // lacks.
  const Case cases[] = {
      {"auto, ASCII name: decided at the text", InputEncoding::automatic, "caf\xc3\xa9", "f.txt",
       Read::undecided, std::nullopt},
      {"auto, UTF-8 name and text", InputEncoding::automatic, "caf\xc3\xa9", "\xc3\xa9.txt",
       Read::utf8, SymbolSet::pc8},
      {"auto, UTF-8 name over ASCII text", InputEncoding::automatic, "plain", "\xe2\x82\xac.txt",
       Read::utf8, SymbolSet::windows_1252},
      {"auto, a name that is no UTF-8", InputEncoding::automatic, "plain", "caf\xe9", Read::bytes,
       std::nullopt},
      {"auto, text that is no UTF-8", InputEncoding::automatic, "caf\xe9", "\xc3\xa9.txt",
       Read::bytes, std::nullopt},
      {"utf-8 in the set of its characters", InputEncoding::utf8, "5 \xe2\x82\xac", "f.txt",
       Read::utf8, SymbolSet::windows_1252},
      {"utf-8 over ASCII selects nothing", InputEncoding::utf8, "plain", "f.txt", Read::bytes,
       std::nullopt},
      {"latin-1", InputEncoding::latin1, "caf\xe9 \xd8", "f.txt", Read::latin1,
       SymbolSet::windows_1252},
      {"pc-8: bytes as they are", InputEncoding::pc8, "\xc4\xcd", "f.txt", Read::bytes,
       SymbolSet::pc8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto input = platform::InputStream::from_bytes(c.text, platform::StreamMode::binary);
    std::vector<unsigned char> held;
    // LookAhead holds references, so the stream and `held` must outlive the call.
    const FileEncoding chosen = FileEncoding::for_file(c.option, {*input, 0, held}, c.file_name);
    const Read read = chosen.undecided()      ? Read::undecided
                      : chosen.reads_utf8()   ? Read::utf8
                      : chosen.reads_latin1() ? Read::latin1
                                              : Read::bytes;
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(chosen.selected(), c.selected);
    // Bytes is what the chain above falls back to, so it is confirmed by its own query.
    EXPECT_EQ(chosen.plain_bytes(), read == Read::bytes);
  }
}

TEST(FileEncoding, TheFirstByteBeyondAsciiDecidesAnUndecidedFile) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<SymbolSet> selected;
    char32_t character;
    unsigned char printed;
  };
  // In the last case E9h opens a sequence of three bytes but "t" cannot continue it, so the text
  // is no UTF-8 and nothing is selected. Its character and byte are placeholders that the check
  // below skips.
  const Case cases[] = {
      {"UTF-8 box drawing in PC-8", "\xe2\x94\x80", SymbolSet::pc8, U'\u2500', 0xC4},
      {"the euro sign in Windows 1252", "\xe2\x82\xac", SymbolSet::windows_1252, U'\u20AC', 0x80},
      {"bytes that are no UTF-8 go as they are", "\xe9t\xe9", std::nullopt, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto input = platform::InputStream::from_bytes(c.text, platform::StreamMode::binary);
    std::vector<unsigned char> held;
    const FileEncoding chosen = FileEncoding::at_first_byte_beyond_ascii({*input, 0, held});
    EXPECT_EQ(chosen.selected(), c.selected);
    EXPECT_EQ(chosen.reads_utf8(), c.selected.has_value());
    if (c.selected) {
      EXPECT_EQ(chosen.utf8_byte(c.character), c.printed);
      EXPECT_EQ(chosen.utf8_byte(kNotUtf8), '?');
    }
  }
}

}  // namespace
}  // namespace twoup
