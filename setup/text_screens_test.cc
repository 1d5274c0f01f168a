/*
 * Checks the six text screens in two ways. The first test reads the spans without a console,
 * comparing them with a table of expected titles, line counts and quoted lines and holding every
 * line to the layout limits. The second runs show_text_screen on a scripted backend, then looks at
 * the snapshot taken while it waited and at the display left afterwards.
 */
#include "setup/text_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/console/scripted_backend.h"

namespace setup {
namespace {

namespace keys = console::keys;

struct ScreenCase {
  const char* name;
  // The accessor itself, not its result, so that the test makes the call.
  TextScreen (*screen)();
  // Counts the title too: the font help has 10 entries, one title and nine body lines.
  std::size_t lines;
  std::string title;
  int title_column;
  // The lines quoted word for word after the title: row, column, attribute, text.
  std::vector<text_line> quoted;
};

// Built on the first call and then shared by reference. The quoted entries hold views of string
// literals, which outlive the vector.
const std::vector<ScreenCase>& screen_cases() {
  static const std::vector<ScreenCase> cases = {
      {"font help",
       font_help_screen,
       10,
       "Font Selection Help Screen",
       27,
       {{"These items are used to select fonts, similarly to the QMSSFO", 2, 4, 0x03},
        {"command in the QMS KISS Printer User's Guide.", 3, 4, 0x03}}},
      {"print mode help",
       emulation_help_screen,
       13,
       "Emulation Mode Selection Help Screen",
       26,
       {{"These items allow you to change the Printer Emulation Modes.  They", 2, 4, 0x03},
        {"correspond to the QMSMOD command in the QMS KISS User's guide", 3, 4, 0x03},
        {"(pp. 10-11 through 10-13).", 4, 4, 0x03}}},
      {"page orientation help",
       orientation_help_screen,
       18,
       "Page Orientation Help Screen",
       26,
       {{"These items are used to select Portrait or Landscape Page Orientation.", 2, 4, 0x03},
        {"They correspond to the QMSPGO command in the QMS KISS User's Guide.", 3, 4, 0x03},
        {"Always establish new margins when changing orientations.", 21, 4, 0x02}}},
      {"paper size help",
       paper_size_help_screen,
       8,
       "Paper Size Help Screen",
       26,
       {{"These items allow you to select the Paper Size.  They are like the", 2, 4, 0x03},
        {"QMSFCTL command in the QMS KISS User's Guide.", 3, 4, 0x03},
        {"RYFM! (read your fact-filled manual).", 16, 22, 0x03}}},
      {"copy count help",
       copy_count_help_screen,
       12,
       "Copy Count Selection Help Screen",
       26,
       {{"These items allow you to specify the number of copies of the current", 2, 4, 0x03},
        {"printing job the KISS will print.  They correspond to the QMSCCNT command", 3, 4, 0x03},
        {"in the QMS KISS User's Guide (pg 10-10).", 4, 4, 0x03},
        {"A value of zero (0) will select the default value of one (1) copy.", 13, 4, 0x02},
        {"Values greater than 10,000 will cause the command to be ignored.", 15, 4, 0x02},
        {"Perhaps it's really better that way. . .", 17, 20, 0x02}}},
      {"about",
       about_screen,
       8,
       "30 September 1986                VANDRELO.EXE                version 1.1",
       4,
       {{"On the option selection screen, the current item is highlighted.", 11, 4, 0x02},
        {"Move the current item bar with cursor movement keys.", 12, 4, 0x02},
        {"'F1', '?', or '/' will give a brief explanation of the current item.", 14, 4, 0x02},
        {"RETURN or ENTER will select an item.  Selected items are highlighted.", 16, 4, 0x02},
        {"ESCAPE, E, Q, or X will exit the menu and set up the printer.", 18, 4, 0x02},
        {"You may optionally print the Start-up Page on exit.", 19, 4, 0x02},
        {"'F2' will display this screen.", 21, 4, 0x02}}},
  };
  return cases;
}

TEST(TextScreens, TitlesQuotedLinesAndLayout) {
  for (const ScreenCase& c : screen_cases()) {
    SCOPED_TRACE(c.name);
    TextScreen screen = c.screen();
    // Must stop the test on a mismatch, because the checks below index the screen and an empty
    // span has no element 0.
    ASSERT_EQ(screen.size(), c.lines);
    EXPECT_EQ(screen[0].text, c.title);
    EXPECT_EQ(screen[0].row, 0);
    EXPECT_EQ(screen[0].column, c.title_column);
    EXPECT_EQ(screen[0].attribute, 0x0B);
    // Starts at the title's row, so the first body line has to be on row 1 or lower.
    int last_row = 0;
    for (std::size_t i = 1; i < screen.size(); ++i) {
      const text_line& line = screen[i];
      SCOPED_TRACE(line.row);
      // Strictly greater, which also rules out two lines on one row; the search by row below
      // relies on that.
      EXPECT_GT(line.row, last_row);
      last_row = line.row;
      EXPECT_LT(line.row, 24);  // row 24 is the prompt's
      EXPECT_FALSE(line.text.empty());
      EXPECT_LE(line.text.size(), 74u);
      // Needed besides the length limit because lines may start further right: 74 characters from
      // column 4 end in time, but from column 22 they would run past the edge.
      EXPECT_LE(line.column + static_cast<int>(line.text.size()), 80);
      EXPECT_TRUE(line.attribute == 0x02 || line.attribute == 0x03);
    }
    for (const text_line& quoted : c.quoted) {
      // Without this flag a quoted row missing from the screen would pass unnoticed, as no
      // comparison would run for it.
      bool found = false;
      for (const text_line& line : screen) {
        if (line.row != quoted.row) continue;
        found = true;
        EXPECT_EQ(line.text, quoted.text);
        EXPECT_EQ(line.column, quoted.column);
        EXPECT_EQ(line.attribute, quoted.attribute);
      }
      EXPECT_TRUE(found) << "no line on row " << quoted.row;
    }
  }
}

TEST(TextScreens, ShownUntilAnyKeyThenCleared) {
  // Escape and a plain letter are included to show that neither has a special meaning here.
  for (console::Keystroke key : {keys::kEnter, keys::kEscape, keys::character('z')}) {
    SCOPED_TRACE(key.ascii);
    console::ScriptedBackend backend{3};
    SetupState state;
    console::Console console{backend, state};
    // Row 5 has no line in the paper size help, so only clearing the screen can remove this text.
    console.put_text("old", 5, 5, 0x02);
    // The second key must still be there at the end, which proves that the screen uses up exactly
    // one.
    backend.add({key, keys::character('n')});
    EXPECT_EQ(show_text_screen(console, paper_size_help_screen()), std::nullopt);
    EXPECT_EQ(backend.keys_left(), 1u);
    // One wait for a key gives one snapshot, taken with the text and the prompt both on display.
    ASSERT_EQ(backend.snapshots().size(), 1u);
    const console::DisplayMemory& shown = backend.snapshots()[0].memory;
    EXPECT_EQ(shown.row_text(0).substr(26, 22), "Paper Size Help Screen");
    EXPECT_EQ(shown.attribute(0, 26), 0x0B);
    EXPECT_EQ(shown.row_text(5), std::string(80, ' '));  // cleared first
    EXPECT_EQ(shown.row_text(16).substr(22, 37), "RYFM! (read your fact-filled manual).");
    EXPECT_EQ(shown.row_text(24).substr(0, 30), "Press any key to continue. . .");
    // A blank display of 25 rows reads as 24 line breaks, one between each pair of neighbouring
    // rows, so this shows that the prompt on row 24 is gone too.
    EXPECT_EQ(console.memory(DisplayType::colour).text(), std::string(24, '\n'));
  }
}

}  // namespace
}  // namespace setup
