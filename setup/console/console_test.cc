/*
 * Checks the screen and keyboard operations of the console, and the translation of terminal input
 * into BIOS keystrokes. Console tests queue keys in a scripted backend, call the console, then
 * read the result back from display memory, the cursor, the beep count or the snapshots taken at
 * each key wait. Keys must be queued before the read that takes them, because an empty queue ends
 * the input instead of waiting. The key translation tests call their functions directly and never
 * start curses.
 */
#include "setup/console/console.h"

#include <curses.h>
#include <gtest/gtest.h>

#include "setup/console/scripted_backend.h"
#include "setup/console/terminal_keys.h"

namespace setup::console {
namespace {

// The console keeps references to the backend and the state, so both are declared before it and
// outlive it. Each test gets a fresh fixture, so no pending scan code, video mode or text carries
// over.
class ConsoleTest : public ::testing::Test {
 protected:
  ScriptedBackend backend_{3};
  SetupState state_;
  Console console_{backend_, state_};
};

TEST(KeyTable, ExtendedKeysByScanCode) {
  struct Case {
    std::uint8_t scan;
    std::uint8_t code;
  };
  // F1 to F10 run in step, 59 to 210 up to 68 to 219, but other keys follow no formula: Ctrl+Left,
  // scan 115, gives 209 while Ctrl+Right, scan 116, gives 208.
  const Case cases[] = {
      {72, 30},
      {80, 31},
      {75, 29},
      {77, 28},
      {71, 200},
      {79, 201},
      {73, 202},
      {81, 203},
      {119, 204},
      {117, 205},
      {82, 206},
      {83, 207},
      {115, 209},
      {116, 208},
      {59, 210},
      {60, 211},
      {61, 212},
      {62, 213},
      {63, 214},
      {64, 215},
      {65, 216},
      {66, 217},
      {67, 218},
      {68, 219},
      // Shift+Tab, Alt+Q, F11, and a key with scan code 0: outside the table.
      {15, 255},
      {16, 255},
      {133, 255},
      {0, 255},
  };
  for (const Case& c : cases) {
    // Cast so that a failure prints the scan code as a number; a std::uint8_t would print as a
    // character.
    SCOPED_TRACE(static_cast<int>(c.scan));
    EXPECT_EQ(extended_key_code(c.scan), c.code);
  }
}

// What follows ESC at once, as terminals send it: one key in every case, the rest left unread.
TEST(EscapeSequence, WhatFollowsEscIsOneKey) {
  struct Case {
    const char* name;
    std::u32string sent;  // after ESC
    std::size_t taken;    // how many of them belong to the key
    Keystroke key;
  };
  // In "[1;3Ay" the letter A closes the sequence, so five characters are taken and y stays as the
  // next key. In "Ozy" the key ends with z. The run of 100 semicolons never closes, so only the
  // length limit stops it.
  const Case cases[] = {
      {"ESC alone", U"", 0, {27, 0}},
      {"Alt+Y", U"y", 1, {0, 21}},
      {"Alt+Shift+Y", U"Y", 1, {0, 21}},
      {"Alt+Y, then n", U"yn", 1, {0, 21}},
      {"Alt+Q", U"q", 1, {0, 16}},
      {"Alt+M", U"m", 1, {0, 50}},
      {"Alt+1", U"1", 1, {0, 120}},
      {"Alt+0", U"0", 1, {0, 129}},
      {"Alt+punctuation", U",", 1, {0, 0}},
      {"Alt+ESC", U"\x1b", 1, {0, 0}},
      {"Alt+[ alone", U"[", 1, {0, 0}},
      {"Alt+O alone", U"O", 1, {0, 24}},
      {"unknown control sequence", U"[1;3Ay", 5, {0, 0}},
      {"unknown with intermediate", U"[2 q", 4, {0, 0}},
      {"unknown single shift", U"Ozy", 2, {0, 0}},
      {"Alt+1, then digits", std::u32string(100, U'1'), 1, {0, 120}},
      {"endless control sequence",
       U"[" + std::u32string(100, U';'),
       EscapeSequence::kMaxLength,
       {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EscapeSequence sequence;
    std::size_t at = 0;
    // The character for which add returns false still belongs to the key and is already counted.
    // The loop may also run out of input while add wants more, as after a lone "[", and keystroke
    // must give an answer then too.
    while (at < c.sent.size() && sequence.add(c.sent[at++])) {
    }
    EXPECT_EQ(sequence.length(), c.taken);
    EXPECT_EQ(sequence.keystroke(), c.key);
  }
  EscapeSequence alt_with_function_key;
  alt_with_function_key.add_function_key();
  EXPECT_EQ(alt_with_function_key.keystroke(), (Keystroke{0, 0}));
}

// What a read that gave `code` returns.
UntilEnd<std::uint8_t> key(std::uint8_t code) { return code; }

TEST_F(ConsoleTest, ReadKeyGivesAsciiOrTheTableCode) {
  // The last key has both codes set: a nonzero ASCII code wins, so it reads as 3 and its scan code
  // is ignored.
  backend_.add({keys::character('a'), keys::kUp, keys::kCtrlLeft, keys::kShiftTab, {3, 46}});
  EXPECT_EQ(console_.read_key(), key('a'));
  EXPECT_EQ(console_.read_key(), key(30));
  EXPECT_EQ(console_.read_key(), key(209));
  EXPECT_EQ(console_.read_key(), key(255));
  EXPECT_EQ(console_.read_key(), key(3));
}

TEST_F(ConsoleTest, ReadKeyNoEchoGivesAnExtendedKeyAsZeroThenItsScanCode) {
  backend_.add({keys::kF1, keys::character('y')});
  EXPECT_EQ(console_.read_key_no_echo(), key(0));
  // The scan code stays pending for the next no-echo read, past any read_key.
  EXPECT_EQ(console_.read_key(), key('y'));
  // The queue is empty by now, so 59 can only be the kept scan code; asking the backend again
  // would give the end of input.
  EXPECT_EQ(console_.read_key_no_echo(), key(59));
}

TEST_F(ConsoleTest, EndOfInputEndsTheRead) {
  const UntilEnd<std::uint8_t> ended = InputEnd{};
  EXPECT_EQ(console_.read_key(), ended);
  // The end is not used up by the first read: every later wait on the empty queue reports it
  // again.
  EXPECT_EQ(console_.read_key_no_echo(), ended);
}

TEST_F(ConsoleTest, PutTextWritesCellsOfTheStateDisplayOnlyAndKeepsTheCursor) {
  console_.set_cursor(5, 5);
  console_.put_text("AB", 3, 78, 0x1E);  // runs on into the next row
  const DisplayMemory& colour = console_.memory(DisplayType::colour);
  EXPECT_EQ(colour.character(3, 78), 'A');
  EXPECT_EQ(colour.attribute(3, 78), 0x1E);
  EXPECT_EQ(colour.character(3, 79), 'B');
  EXPECT_EQ(colour.character(3, 77), ' ');
  EXPECT_EQ(console_.memory(DisplayType::monochrome).character(3, 78), ' ');
  EXPECT_EQ(console_.cursor(), (Cursor{5, 5}));

  // The target memory follows the state at each call, so a change after the console was built
  // redirects the next text.
  state_.is_monochrome = true;
  console_.put_text("C", 0, 0, 0x70);
  EXPECT_EQ(console_.memory(DisplayType::monochrome).character(0, 0), 'C');
  EXPECT_EQ(colour.character(0, 0), ' ');
  // The colour memory is the one shown in mode 3; the monochrome text shows nothing.
  EXPECT_EQ(&console_.shown_memory(), &colour);
}

TEST_F(ConsoleTest, PutTextPastTheLastCellIsDropped) {
  // The last cell starts at byte 24 * 160 + 158 = 3998 of 4000. X fills it; Y and Z would start at
  // 4000 and 4002.
  console_.put_text("XYZ", 24, 79, 0x07);
  EXPECT_EQ(console_.memory(DisplayType::colour).character(24, 79), 'X');
}

TEST_F(ConsoleTest, BlankRowLeavesTheLastTwoColumns) {
  state_.roles.attr_normal = 0x02;
  console_.put_text(std::string(80, '#'), 7, 0, 0x0B);
  console_.blank_row(7);
  const DisplayMemory& memory = console_.memory(DisplayType::colour);
  // Columns 0 to 77 become spaces in the normal attribute, while 78 and 79 keep both character and
  // attribute.
  EXPECT_EQ(memory.row_text(7), std::string(78, ' ') + "##");
  EXPECT_EQ(memory.attribute(7, 77), 0x02);
  EXPECT_EQ(memory.attribute(7, 78), 0x0B);
}

TEST_F(ConsoleTest, SetVideoModeOnlyWithinZeroToSixteen) {
  console_.put_text("x", 0, 0, 0x02);
  EXPECT_EQ(console_.set_video_mode(17), 0);
  EXPECT_EQ(console_.set_video_mode(-1), 0);
  EXPECT_EQ(console_.get_video_mode(), 3);
  // A refused mode must leave the screen alone; only an accepted one clears it.
  EXPECT_EQ(console_.memory(DisplayType::colour).character(0, 0), 'x');
  EXPECT_EQ(console_.set_video_mode(16), 1);
  EXPECT_EQ(console_.get_video_mode(), 16);
  EXPECT_EQ(console_.set_video_mode(3), 1);
  EXPECT_EQ(console_.memory(DisplayType::colour).character(0, 0), ' ');
}

TEST_F(ConsoleTest, ClearScreenBlanksWithTheFillAttribute) {
  console_.put_text("text", 12, 40, 0x30);
  console_.clear_screen();
  EXPECT_EQ(console_.memory(DisplayType::colour).character(12, 40), ' ');
  EXPECT_EQ(console_.memory(DisplayType::colour).attribute(12, 40), 0x07);
}

TEST_F(ConsoleTest, ConsoleWriteGoesAtTheCursorKeepingAttributes) {
  // Lays down attribute 0x02 first, so the later check shows that console output replaces
  // characters only.
  console_.put_text("    ", 23, 19, 0x02);
  console_.set_cursor(23, 19);
  // Four spaces take the cursor from column 19 to 23 and four backspaces bring it back, which
  // empties the field for typing.
  console_.console_write("    \b\b\b\b");
  EXPECT_EQ(console_.cursor(), (Cursor{23, 19}));
  console_.console_put_direct('2');
  // The bell goes to the backend and takes no cell, so the cursor stays at column 20.
  console_.console_put_direct('\a');
  EXPECT_EQ(backend_.beeps(), 1);
  const DisplayMemory& memory = console_.memory(DisplayType::colour);
  EXPECT_EQ(memory.character(23, 19), '2');
  EXPECT_EQ(memory.attribute(23, 19), 0x02);
  EXPECT_EQ(console_.cursor(), (Cursor{23, 20}));

  // LF goes out as CR LF; a tab moves to the next multiple of eight.
  console_.set_cursor(10, 0);
  // The tab goes from column 0 to 8 and the space fills column 8, so the word starts at column 9.
  console_.console_write("\t Unknown\n");
  EXPECT_EQ(memory.row_text(10).substr(0, 16), "         Unknown");
  EXPECT_EQ(console_.cursor(), (Cursor{11, 0}));
}

TEST_F(ConsoleTest, ConsoleWriteAtTheBottomScrolls) {
  console_.put_text("top", 0, 0, 0x07);
  console_.set_cursor(24, 75);
  // Five characters fit in columns 75 to 79; the wrap scrolls once and the LF scrolls again. So
  // "unabl" ends on row 22, the rest on row 23, and "top" is gone.
  console_.console_write("unable to open LPT1\n");
  const DisplayMemory& memory = console_.memory(DisplayType::colour);
  EXPECT_EQ(memory.row_text(0).substr(0, 3), "   ");
  EXPECT_EQ(memory.row_text(22).substr(75), "unabl");
  EXPECT_EQ(memory.row_text(23).substr(0, 15), "e to open LPT1 ");
  EXPECT_EQ(memory.row_text(24), std::string(80, ' '));
  EXPECT_EQ(console_.cursor(), (Cursor{24, 0}));
}

TEST_F(ConsoleTest, WaitAnyKeyPromptsOnTheLastRowAndBlanksIt) {
  state_.roles = kColourRoles;
  backend_.add(keys::kEscape);
  EXPECT_EQ(console_.wait_any_key(), std::nullopt);
  // Asserted, since the next line indexes the list. The prompt is checked in the snapshot because
  // it is blanked once the key arrives.
  ASSERT_EQ(backend_.snapshots().size(), 1u);
  const DisplayMemory& shown = backend_.snapshots()[0].memory;
  EXPECT_EQ(shown.row_text(24).substr(0, 30), "Press any key to continue. . .");
  EXPECT_EQ(shown.attribute(24, 0), 0x0B);
  EXPECT_EQ(console_.memory(DisplayType::colour).row_text(24), std::string(80, ' '));
}

TEST(TerminalKeys, CursesKeysBecomeBiosKeystrokes) {
  struct Case {
    int code;
    Keystroke key;
  };
  const Case cases[] = {
      {KEY_UP, {0, 72}},           {KEY_DOWN, {0, 80}},          {KEY_LEFT, {0, 75}},
      {KEY_RIGHT, {0, 77}},        {KEY_HOME, {0, 71}},          {KEY_END, {0, 79}},
      {KEY_PPAGE, {0, 73}},        {KEY_NPAGE, {0, 81}},         {KEY_IC, {0, 82}},
      {KEY_DC, {0, 83}},           {KEY_F(1), {0, 59}},          {KEY_F(2), {0, 60}},
      {KEY_F(10), {0, 68}},        {kCursesCtrlHome, {0, 119}},  {kCursesCtrlEnd, {0, 117}},
      {kCursesCtrlLeft, {0, 115}}, {kCursesCtrlRight, {0, 116}}, {KEY_BACKSPACE, {8, 14}},
      {KEY_ENTER, {13, 28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(keystroke_for_curses_key(c.code), c.key);
  }
  // Keys without a PC meaning read as 255 through the key table.
  for (int code : {KEY_BTAB, KEY_F(11), KEY_F(12), KEY_MOUSE}) {
    // The exact scan code is left open; what matters is ASCII 0 and a scan code outside the key
    // table.
    SCOPED_TRACE(code);
    Keystroke key = keystroke_for_curses_key(code);
    EXPECT_EQ(key.ascii, 0);
    EXPECT_EQ(extended_key_code(key.scan), 255);
  }
}

// Characters beyond ASCII go through code page 437: U+00E9 becomes 0x82, while U+20AC has no place
// there and gives ASCII code 0.
TEST(TerminalKeys, TypedCharactersKeepTheirCodes) {
  EXPECT_EQ(keystroke_for_character(3).ascii, 3);    // Ctrl+C is a key, not a signal
  EXPECT_EQ(keystroke_for_character(19).ascii, 19);  // Ctrl+S is a key, not flow control
  EXPECT_EQ(keystroke_for_character('\r').ascii, 13);
  EXPECT_EQ(keystroke_for_character(0x7F).ascii, 8);  // the Backspace key
  EXPECT_EQ(keystroke_for_character(U'\u00E9').ascii, 0x82);
  EXPECT_EQ(keystroke_for_character(U'\u20AC').ascii, 0);
}

}  // namespace
}  // namespace setup::console
