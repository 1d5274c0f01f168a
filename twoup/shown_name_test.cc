/*
 * Checks names and job counts as the user gets to see them, by comparing whole strings, except for
 * the sweep over all 256 byte values, which only looks for control bytes in the result. The tests
 * share no state and can run in any order.
 */
#include "twoup/shown_name.h"

#include <gtest/gtest.h>

#include "twoup/job_progress.h"

namespace twoup {
namespace {

TEST(ShownName, MessagesKeepUtf8AndShowControlsAndBrokenBytesAsQuestionMarks) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // The literal is split after \x9b because a hex escape would take in the digits 31 that follow.
  const Case cases[] = {
      {"/home/caf\xc3\xa9/notes[1].txt", "/home/caf\xc3\xa9/notes[1].txt"},
      {"a\x1b[2J\nb\tc\x7f", "a?[2J?b?c?"},
      {"c1 \xc2\x9b"
       "31m",
       "c1 ?31m"},  // CSI as a UTF-8 character
      {"raw \x9b and cut \xe2\x82", "raw ? and cut ?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(message_text(c.text), c.shown);
  }
}

TEST(ShownName, HeaderNamesNeverHoldAPrinterControlByte) {
  std::string every_byte;
  for (int c = 0; c < 256; ++c) every_byte += static_cast<char>(c);
  for (std::optional<SymbolSet> encoding :
       {std::optional<SymbolSet>(), std::optional(SymbolSet::pc8)}) {
    // Pieces of 30 stay under the 40 columns at which a name loses its front, so no byte escapes
    // the check. With no set selected, the pieces below 78h are ASCII and get mapped, while the
    // one from 78h holds 80h, is no UTF-8 and keeps its bytes.
    for (std::size_t at = 0; at < every_byte.size(); at += 30) {
      std::string shown = header_name(every_byte.substr(at, 30), encoding);
      for (unsigned char c : shown) EXPECT_FALSE(c < 0x20 || c == 0x7F) << int(c);
    }
  }
}

// A file sent as its bytes prints in the printer's default set, Roman-8, and so does its name.
TEST(ShownName, AUtfEightNameOverBytesShowsInRomanEight) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  // In Roman-8, C5h is e acute and C9h e grave. A lone E9h opens a three-byte sequence that never
  // comes, so that name is not UTF-8.
  const Case cases[] = {
      {"accented letters", "Caf\xc3\xa9 cr\xc3\xa8me", "Caf\xc5 cr\xc9me"},
      {"a character Roman-8 lacks", "5 \xe2\x82\xac", "5 ?"},
      {"ASCII as it is", "notes.txt", "notes.txt"},
      {"a name that is no UTF-8 keeps its bytes", "caf\xe9", "caf\xe9"},
      {"controls still show as question marks", "a\x1b\xc3\xa9", "a?\xc5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(header_name(c.text, std::nullopt), c.shown);
  }
}

TEST(JobProgress, CountsReadAsEnglish) {
  EXPECT_EQ(summary_text({.files = 1, .pages = 1, .sheets = 1, .bytes = 0}),
            "twoup: 1 page on 1 sheet");
  // An odd count: the last sheet carries one page.
  EXPECT_EQ(summary_text({.files = 2, .pages = 36324 * 2 - 1, .sheets = 36324, .bytes = 0}),
            "twoup: 72647 pages on 36324 sheets");
  // Units are thousands: 65536 / 1000 gives 65.5, where 1024 would give 64.0.
  EXPECT_EQ(progress_text({.files = 0, .pages = 12, .sheets = 6, .bytes = 65536}),
            "twoup: 0 files and 12 pages done, 65.5 kB sent");
  EXPECT_EQ(progress_text({.files = 1, .pages = 1, .sheets = 1, .bytes = 200'000'000}),
            "twoup: 1 file and 1 page done, 200.0 MB sent");
}

}  // namespace
}  // namespace twoup
