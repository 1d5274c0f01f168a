/*
 * Holds the help and about texts as constant tables of positioned lines and draws one of them as a
 * full screen. The accessors return spans over these tables, so no text is copied and a span stays
 * valid for the whole run. show_text_screen accepts any such span and does not know which text it
 * got; the caller makes that choice. It reports back only whether input ended during the wait.
 */
#include "setup/text_screens.h"

namespace setup {

namespace {

// These equal attr_title, attr_label and attr_normal of kColourRoles. They are fixed in the tables
// at compile time, so the roles in SetupState play no part in picking them.
constexpr int kTitle = 0x0B;
constexpr int kOpening = 0x03;
constexpr int kBody = 0x02;

// Rows and columns count from 0. The title has 26 characters and starts at column 27, which leaves
// 27 of the 80 columns free on its right as well. Rows 1, 4 and 9 have no entry and stay blank
// because the screen is cleared before drawing.
constexpr text_line kFontHelp[] = {
    {"Font Selection Help Screen", 0, 27, kTitle},
    {"These items are used to select fonts, similarly to the QMSSFO", 2, 4, kOpening},
    {"command in the QMS KISS Printer User's Guide.", 3, 4, kOpening},
    {"Both Portrait (regular) and Landscape (sideways) fonts may be chosen", 5, 4, kBody},
    {"from the menu.  A font chosen for the orientation that is not in use", 6, 4, kBody},
    {"is stored by the printer and takes effect when the page orientation", 7, 4, kBody},
    {"changes to it.", 8, 4, kBody},
    {"This command takes priority over the Epson Pica default font.  A font", 10, 4, kBody},
    {"chosen here stays in effect whenever Epson Pica mode is entered", 11, 4, kBody},
    {"afterwards.", 12, 4, kBody},
};

// Entries must go down the screen in rising row order, one per row, and stay above row 24, where
// the key prompt appears.
constexpr text_line kEmulationHelp[] = {
    {"Emulation Mode Selection Help Screen", 0, 26, kTitle},
    {"These items allow you to change the Printer Emulation Modes.  They", 2, 4, kOpening},
    {"correspond to the QMSMOD command in the QMS KISS User's guide", 3, 4, kOpening},
    {"(pp. 10-11 through 10-13).", 4, 4, kOpening},
    {"Changing the emulation mode does not affect the print characteristics", 6, 4, kBody},
    {"already set, such as tabs and margins.", 7, 4, kBody},
    {"A Reset returns the current font, the page margins, the horizontal and", 9, 4, kBody},
    {"vertical tabs, the character spacing, the line spacing and the", 10, 4, kBody},
    {"absolute horizontal and vertical position to their power-up", 11, 4, kBody},
    {"defaults.", 12, 4, kBody},
    {"The printer emulates three common printers, the Epson FX-80, the", 14, 4, kBody},
    {"Diablo-630 ECS and the Qume Sprint, so that you can match the software", 15, 4, kBody},
    {"package you are using.", 16, 4, kBody},
};

// The longest table: 18 lines, the last on row 21. The half inch in the margin example is the 9
// inch margin less the width of an 8.5 inch sheet.
constexpr text_line kOrientationHelp[] = {
    {"Page Orientation Help Screen", 0, 26, kTitle},
    {"These items are used to select Portrait or Landscape Page Orientation.", 2, 4, kOpening},
    {"They correspond to the QMSPGO command in the QMS KISS User's Guide.", 3, 4, kOpening},
    {"When the page orientation changes, the font that was last used in", 5, 4, kBody},
    {"the new orientation becomes the \"current font\".", 6, 4, kBody},
    {"If that orientation has not been used since the printer was powered", 7, 4, kBody},
    {"up or last Reset, the power-up default font of that orientation", 8, 4, kBody},
    {"becomes the current font instead.", 9, 4, kBody},
    {"Changing the orientation does not change the values of the Top,", 11, 4, kBody},
    {"Bottom, Left and Right margins.  Margins are measured from the edge of", 12, 4, kBody},
    {"the paper, so a change of orientation moves the point they are", 13, 4, kBody},
    {"measured from.", 14, 4, kBody},
    {"For example, suppose a left margin of 9 inches was set under", 15, 4, kBody},
    {"landscape orientation and kept when changing to portrait orientation.", 16, 4, kBody},
    {"The margin would then lie half an inch past the right edge of the", 17, 4, kBody},
    {"paper.  The printer senses this error, and the left margin falls", 18, 4, kBody},
    {"back to the left edge of the paper.", 19, 4, kBody},
    {"Always establish new margins when changing orientations.", 21, 4, kBody},
};

// The closing line has 37 characters from column 22, so 21 columns remain after it and it looks
// centred.
constexpr text_line kPaperSizeHelp[] = {
    {"Paper Size Help Screen", 0, 26, kTitle},
    {"These items allow you to select the Paper Size.  They are like the", 2, 4, kOpening},
    {"QMSFCTL command in the QMS KISS User's Guide.", 3, 4, kOpening},
    {"Five common paper sizes can be set: USA Letter, Legal and Mini, and", 11, 4, kBody},
    {"the European A4 and B5.  The paper tray must be adjusted for the", 12, 4, kBody},
    {"size chosen, as described on page 3-7 of the QMS KISS Printer", 13, 4, kBody},
    {"User's Guide.", 14, 4, kBody},
    {"RYFM! (read your fact-filled manual).", 16, 22, kOpening},
};

// The line on row 3 has 73 characters; from column 4 it fills columns 4 to 76, close to the right
// edge at 79. A longer wording there has to be broken over two rows.
constexpr text_line kCopyCountHelp[] = {
    {"Copy Count Selection Help Screen", 0, 26, kTitle},
    {"These items allow you to specify the number of copies of the current", 2, 4, kOpening},
    {"printing job the KISS will print.  They correspond to the QMSCCNT command", 3, 4, kOpening},
    {"in the QMS KISS User's Guide (pg 10-10).", 4, 4, kOpening},
    {"The number of copies stays in effect until a new copy count is", 6, 4, kBody},
    {"entered, or until a warm restart or the power is switched off and on.", 7, 4, kBody},
    {"From one (1) to 5000 copies of each page of the job can be printed,", 9, 4, kBody},
    {"which should be enough even for a 5000-copy publication run of your", 10, 4, kBody},
    {"memoirs.", 11, 4, kBody},
    {"A value of zero (0) will select the default value of one (1) copy.", 13, 4, kBody},
    {"Values greater than 10,000 will cause the command to be ignored.", 15, 4, kBody},
    {"Perhaps it's really better that way. . .", 17, 20, kBody},
};

// The title is one string with its three parts spaced apart inside it, since an entry has a single
// column. The keys are named as plain text, so a change to the keys of the option screen has to be
// repeated here.
constexpr text_line kAbout[] = {
    {"30 September 1986                VANDRELO.EXE                version 1.1", 0, 4, kTitle},
    {"On the option selection screen, the current item is highlighted.", 11, 4, kBody},
    {"Move the current item bar with cursor movement keys.", 12, 4, kBody},
    {"'F1', '?', or '/' will give a brief explanation of the current item.", 14, 4, kBody},
    {"RETURN or ENTER will select an item.  Selected items are highlighted.", 16, 4, kBody},
    {"ESCAPE, E, Q, or X will exit the menu and set up the printer.", 18, 4, kBody},
    {"You may optionally print the Start-up Page on exit.", 19, 4, kBody},
    {"'F2' will display this screen.", 21, 4, kBody},
};

}  // namespace

// The span takes its length from the array type, so a line added to a table is drawn without a
// count to update.
TextScreen font_help_screen() { return kFontHelp; }
TextScreen emulation_help_screen() { return kEmulationHelp; }
TextScreen orientation_help_screen() { return kOrientationHelp; }
TextScreen paper_size_help_screen() { return kPaperSizeHelp; }
TextScreen copy_count_help_screen() { return kCopyCountHelp; }
TextScreen about_screen() { return kAbout; }

std::optional<console::InputEnd> show_text_screen(console::Console& console, TextScreen screen) {
  // Drawing touches only the cells of the lines themselves, so without this the previous screen
  // would show through in the blank rows and margins.
  console.clear_screen();
  for (const text_line& line : screen) {
    console.put_text(line.text, line.row, line.column, line.attribute);
  }
  // wait_any_key puts up the prompt itself. When input ends, the text is left on the screen and
  // the end goes to the caller, which must handle it; a key is used up here and not passed on.
  if (std::optional<console::InputEnd> end = console.wait_any_key()) return end;
  // Removes the prompt along with the text, so the caller starts from a blank screen and has to
  // draw its own again.
  console.clear_screen();
  return std::nullopt;
}

}  // namespace setup
