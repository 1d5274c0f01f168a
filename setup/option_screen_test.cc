/*
 * Checks the option screen's movement rules, key handling, drawing and marks. The movement and
 * marking functions are called directly with tables of cases. The other tests queue keystrokes in
 * a ScriptedBackend or draw straight from a prepared SetupState, then compare the result, the
 * state and the console's display memory. Backend and state must exist before the Console that is
 * built on them, and keys must be queued before run_menu is called.
 */
#include "setup/option_screen.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "setup/console/scripted_backend.h"

namespace setup {
namespace {

using console::Keystroke;
using setup::DisplayType;
namespace keys = console::keys;

// Covers the 24 items in the four directions, wrapping at both ends included. Opposite directions
// need not undo each other: down from 8 gives 9, and so does left from 12, yet up from 12 gives 8.
TEST(Navigation, EveryItemInEveryDirection) {
  struct Case {
    // The order of these fields fixes the columns of the table: right, down, left, up.
    int item, right, down, left, up;
  };
  const Case cases[] = {
      {0, 1, 1, 23, 23},    {1, 2, 2, 0, 0},      {2, 3, 3, 1, 1},      {3, 4, 4, 2, 2},
      {4, 5, 5, 3, 3},      {5, 6, 6, 4, 4},      {6, 7, 7, 5, 5},      {7, 8, 8, 6, 6},
      {8, 9, 9, 7, 7},      {9, 12, 10, 8, 8},    {10, 13, 11, 9, 9},   {11, 14, 14, 10, 10},
      {12, 13, 13, 9, 8},   {13, 18, 18, 10, 12}, {14, 18, 15, 11, 11}, {15, 19, 16, 14, 14},
      {16, 20, 17, 15, 15}, {17, 21, 23, 16, 16}, {18, 19, 19, 14, 13}, {19, 20, 20, 15, 18},
      {20, 21, 21, 16, 19}, {21, 22, 22, 17, 20}, {22, 23, 23, 21, 21}, {23, 0, 0, 22, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("item " + std::to_string(c.item));
    EXPECT_EQ(move_right(c.item), c.right);
    EXPECT_EQ(move_down(c.item), c.down);
    EXPECT_EQ(move_left(c.item), c.left);
    EXPECT_EQ(move_up(c.item), c.up);
  }
}

class OptionScreenTest : public ::testing::Test {
 protected:
  // Runs the option screen from `item` over `script`.
  std::optional<MenuResult> run(int item, const std::vector<Keystroke>& script) {
    // Must be set before run_menu, which draws the bar on this item and starts moving from it.
    state_.current_item = static_cast<std::int16_t>(item);
    for (Keystroke key : script) backend_.add(key);
    // std::get throws if the menu reports the end of input instead of a result, so a script has to
    // finish with a key that ends the menu.
    return std::get<std::optional<MenuResult>>(run_menu(state_, console_));
  }
  // Serves tests that draw in colour. In monochrome mode the text goes to the other memory, as the
  // last test shows.
  const console::DisplayMemory& screen() const { return console_.memory(DisplayType::colour); }

  // Keep this order: members are built from top to bottom, and console_ takes the two above it.
  console::ScriptedBackend backend_{3};
  SetupState state_;
  console::Console console_{backend_, state_};
};

// The starting items for the arrows are ones where a jump differs from a plain step: right from 11
// must give 14, not 12, and down from 17 must give 23, not 18. Keys that take plain steps start at
// 5 or at an end of the list, where plus takes 23 to 0 and minus takes 0 to 23.
TEST(OptionScreenKeys, KeysMoveEndOrBeep) {
  const Keystroke f3 = keys::function_key(3);
  const Keystroke ctrl_c = keys::character(3);
  struct Case {
    const char* name;
    int item;
    std::vector<Keystroke> script;  // ended by F2 where the key does not end the screen
    std::optional<MenuResult> result;
    int current;
    int beeps;
  };
  // The long row expects 9 beeps: F3, F10, Ins, Del, the four Ctrl+cursor keys and the letter 'a'.
  // F2 then ends the menu without one.
  const Case cases[] = {
      {"Right arrow", 11, {keys::kRight, keys::kF2}, MENU_ABOUT, 14, 0},
      {"Ctrl+D", 11, {keys::character(4), keys::kF2}, MENU_ABOUT, 14, 0},
      {"FS typed", 11, {keys::character(28), keys::kF2}, MENU_ABOUT, 14, 0},
      {"Left arrow", 13, {keys::kLeft, keys::kF2}, MENU_ABOUT, 10, 0},
      {"Ctrl+S", 13, {keys::character(19), keys::kF2}, MENU_ABOUT, 10, 0},
      {"Down arrow", 17, {keys::kDown, keys::kF2}, MENU_ABOUT, 23, 0},
      {"US typed", 17, {keys::character(31), keys::kF2}, MENU_ABOUT, 23, 0},
      {"Up arrow", 23, {keys::kUp, keys::kF2}, MENU_ABOUT, 17, 0},
      {"plus", 23, {keys::character('+'), keys::kF2}, MENU_ABOUT, 0, 0},
      {"Ctrl+X moves", 5, {keys::character(24), keys::kF2}, MENU_ABOUT, 6, 0},
      {"Tab", 5, {keys::character(9), keys::kF2}, MENU_ABOUT, 6, 0},
      {"space", 5, {keys::character(' '), keys::kF2}, MENU_ABOUT, 6, 0},
      {"minus", 0, {keys::character('-'), keys::kF2}, MENU_ABOUT, 23, 0},
      {"Ctrl+E moves", 5, {keys::character(5), keys::kF2}, MENU_ABOUT, 4, 0},
      {"Backspace", 5, {keys::character(8), keys::kF2}, MENU_ABOUT, 4, 0},
      {"Shift+Tab", 5, {keys::kShiftTab, keys::kF2}, MENU_ABOUT, 4, 0},
      {"Ctrl+A", 12, {keys::character(1), keys::kF2}, MENU_ABOUT, 0, 0},
      {"PgUp", 12, {keys::kPageUp, keys::kF2}, MENU_ABOUT, 0, 0},
      {"Home", 12, {keys::kHome, keys::kF2}, MENU_ABOUT, 0, 0},
      {"Ctrl+F", 12, {keys::character(6), keys::kF2}, MENU_ABOUT, 23, 0},
      {"PgDn", 12, {keys::kPageDown, keys::kF2}, MENU_ABOUT, 23, 0},
      {"End", 12, {keys::kEnd, keys::kF2}, MENU_ABOUT, 23, 0},
      {"F1", 9, {keys::kF1}, HELP_FLAG + 9, 9, 0},
      {"question mark", 23, {keys::character('?')}, HELP_FLAG + 23, 23, 0},
      {"slash", 0, {keys::character('/')}, HELP_FLAG, 0, 0},
      {"RETURN", 13, {keys::kEnter}, 13, 13, 0},
      {"ESC", 4, {keys::kEscape}, MENU_LEAVE, 4, 0},
      {"E", 4, {keys::character('E')}, MENU_LEAVE, 4, 0},
      {"e", 4, {keys::character('e')}, MENU_LEAVE, 4, 0},
      {"q", 4, {keys::character('q')}, MENU_LEAVE, 4, 0},
      {"X", 4, {keys::character('X')}, MENU_LEAVE, 4, 0},
      {"F3 to F10, Ins, Del, Ctrl+cursor keys and letters beep",
       4,
       {f3, keys::function_key(10), keys::kInsert, keys::kDelete, keys::kCtrlHome, keys::kCtrlEnd,
        keys::kCtrlLeft, keys::kCtrlRight, keys::character('a'), keys::kF2},
       MENU_ABOUT,
       4,
       9},
      {"Ctrl+C", 7, {ctrl_c}, std::nullopt, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New objects for each row, so that beeps, unread keys and the current item cannot carry over
    // from the row before.
    console::ScriptedBackend backend{3};
    SetupState state;
    console::Console console{backend, state};
    state.current_item = static_cast<std::int16_t>(c.item);
    for (Keystroke key : c.script) backend.add(key);
    EXPECT_EQ(std::get<std::optional<MenuResult>>(run_menu(state, console)), c.result);
    EXPECT_EQ(state.current_item, c.current);
    EXPECT_EQ(backend.beeps(), c.beeps);
    // Shows that the whole script was read: a key that ended the menu too early would leave the F2
    // behind it unread.
    EXPECT_EQ(backend.keys_left(), 0u);
  }
}

TEST_F(OptionScreenTest, DrawsEveryTextAtItsPlaceWithItsRole) {
  state_.roles = kColourRoles;
  // Item 2 is marked and item 9 holds the bar, so one drawing shows the selected, current and
  // normal looks together.
  state_.selected[2] = 1;
  state_.copy_count_text = "  25";
  state_.current_item = 9;
  draw_option_screen(state_, console_);
  const std::string expected =
      "                          QMS KISS (TM) Version: 1.1\n"
      "                                 Defined Fonts\n"
      "            Number   Name                     Orientation     Bytes\n"
      "              380    EPSON COMPRESSED         Portrait        22026\n"
      "              381    EPSON ELITE              Portrait        32362\n"
      "              382    EPSON PICA               Portrait        32580\n"
      "              950    Q-FORMAT 16PT 7.0CPI     Portrait        22026\n"
      "              958    Q-FORMAT 5PT 16.7 CPI    Landscape        7570\n"
      "             7504    COURIER 10CPI            Landscape       12986\n"
      "             7504    COURIER 10CPI ECS        Portrait        27136\n"
      "             7506    PRESTIGE EL12CPI ECS     Portrait        23644\n"
      "             7526    PRESTIGE ELT IT12CPI     Portrait        12582\n"
      "\n"
      "                             PRINTER CONFIGURATION\n"
      "\n"
      "      PRINT MODE :  Diablo 630       PAGE ORIENTATION :  Portrait\n"
      "                 :  EPSON FX-80                       :  Landscape\n"
      "                 :  QUME SPRINT\n"
      "\n"
      "      PAGE MARGINS : Top    =   0.00          PAPER SIZE :  A4\n"
      "                   : Bottom =  11.00                     :  B5\n"
      "                   : Left   =   0.50                     :  Legal\n"
      "                   : Right  =   8.25                     :  Letter\n"
      "                                                         :  Mini\n"
      "      COPY COUNT :   25";
  // The expected rows carry no trailing blanks, so the padding of the items does not show here.
  // The attribute checks below cover it.
  EXPECT_EQ(screen().text(), expected);

  struct Cell {
    int row, column, attribute;
  };
  // Several items are probed at both ends. Item 0 has 58 characters from column 11, so its last is
  // at column 68. The copy count takes columns 19 to 22, and column 23 must still have the
  // attribute of untouched screen.
  const Cell cells[] = {
      {0, 26, 0x0B},  {1, 33, 0x0B},  {2, 12, 0x03},  {13, 29, 0x0B}, {15, 6, 0x03},
      {15, 37, 0x03}, {16, 17, 0x03}, {23, 57, 0x03}, {24, 6, 0x03},  {3, 11, 0x02},
      {3, 68, 0x02},  {5, 11, 0x20},  {5, 68, 0x20},  // item 2 selected
      {15, 19, 0x30}, {15, 31, 0x30},                 // item 9 current
      {24, 19, 0x02}, {24, 22, 0x02}, {24, 23, 0x07},
  };
  for (const Cell& cell : cells) {
    SCOPED_TRACE(std::to_string(cell.row) + "," + std::to_string(cell.column));
    EXPECT_EQ(screen().attribute(cell.row, cell.column), cell.attribute);
  }
}

// The bar goes from 0 to 1, to 2 and back to 1. Item 0 must get its selected look back, and item
// 2, which the bar has left, its normal one. The state's roles are not set here, so the test
// relies on a new SetupState having the colour roles.
TEST_F(OptionScreenTest, MovingRedrawsThePreviousItemByItsMark) {
  state_.selected[0] = 1;
  run(0, {keys::kDown, keys::kDown, keys::kUp, keys::kF2});
  EXPECT_EQ(state_.current_item, 1);
  EXPECT_EQ(screen().attribute(3, 11), kColourRoles.attr_selected);
  EXPECT_EQ(screen().attribute(4, 11), kColourRoles.attr_current);
  EXPECT_EQ(screen().attribute(5, 11), kColourRoles.attr_normal);
}

// The Down key moves the bar from 3 to 4 first, so the test also shows that Ctrl+C keeps a move
// already made.
TEST_F(OptionScreenTest, CtrlCReturnsWithoutRedrawing) {
  state_.current_item = 3;
  backend_.add({keys::kDown, keys::character(3)});
  EXPECT_EQ(std::get<std::optional<MenuResult>>(run_menu(state_, console_)), std::nullopt);
  EXPECT_EQ(state_.current_item, 4);
  // The second snapshot serves as the picture before Ctrl+C, the second key of the script.
  const console::DisplayMemory& before_ctrl_c = backend_.snapshots()[1].memory;
  for (int row = 0; row < console::kRows; ++row) {
    for (int column = 0; column < console::kColumns; ++column) {
      // Comparing attributes is enough, because redrawing an item with or without the bar changes
      // its attribute and not its text. ASSERT stops at the first differing cell instead of
      // reporting one failure per cell.
      ASSERT_EQ(screen().attribute(row, column), before_ctrl_c.attribute(row, column));
    }
  }
}

// Each row chooses its items in order, as RETURN would. In the row {5, 0, 3}, choosing 3 clears 0
// but leaves landscape font 5, so 3 and 5 remain.
TEST(SelectionMarks, ExclusionsWithinGroups) {
  struct Case {
    const char* name;
    std::vector<int> chosen;
    // A set, so the expected marks do not depend on the order of choosing: 8 then 4 gives {4, 8}.
    std::set<int> marked;
  };
  const Case cases[] = {
      {"two portrait fonts keep the later", {1, 7}, {7}},
      {"a portrait and a landscape font keep both", {8, 4}, {4, 8}},
      {"the two landscape fonts exclude each other", {4, 5}, {5}},
      {"portrait fonts leave the landscape ones", {5, 0, 3}, {3, 5}},
      {"a font and a print mode", {8, 10}, {8, 10}},
      {"print modes", {9, 11}, {11}},
      {"orientations", {13, 12}, {12}},
      {"paper sizes", {18, 22, 20}, {20}},
      {"margins are never marked", {14, 15, 16, 17}, {}},
      {"the copy count stays marked", {23, 23, 0}, {0, 23}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetupState state;
    for (int item : c.chosen) mark_selection(state, item);
    // Collects the marks of the whole screen, so a stray mark in another group fails the row too.
    std::set<int> marked;
    for (int item = 0; item < kItemCount; ++item) {
      if (state.selected[item]) marked.insert(item);
    }
    EXPECT_EQ(marked, c.marked);
  }
}

// The result is still the item number, 15, so the caller learns which margin was chosen although
// no mark records it.
TEST_F(OptionScreenTest, ReturnOnAMarginMovesAndMarksNothing) {
  EXPECT_EQ(run(15, {keys::kEnter}), 15);
  EXPECT_EQ(state_.current_item, 15);
  for (int item = 0; item < kItemCount; ++item) EXPECT_EQ(state_.selected[item], 0);
}

TEST_F(OptionScreenTest, MonochromeRolesAndMemory) {
  console::ScriptedBackend mono{7};
  console::Console mono_console{mono, state_};
  // Must come before the drawing, which takes both its attributes and its choice of display memory
  // from the state.
  set_display_from_video_mode(state_, 7);
  // Item 1 gets the mark because the bar rests on item 0, where its own attribute would hide it.
  state_.selected[1] = 1;
  draw_option_screen(state_, mono_console);
  const console::DisplayMemory& memory = mono_console.memory(DisplayType::monochrome);
  EXPECT_EQ(memory.attribute(0, 26), 0x0F);  // title
  EXPECT_EQ(memory.attribute(2, 12), 0x0F);  // label
  EXPECT_EQ(memory.attribute(3, 11), 0x70);  // current
  EXPECT_EQ(memory.attribute(4, 11), 0x01);  // selected
  EXPECT_EQ(memory.attribute(5, 11), 0x07);  // normal
  // Blank rows come out as empty lines, and 25 rows are joined by 24 line breaks. This shows that
  // nothing was drawn into the colour memory.
  EXPECT_EQ(mono_console.memory(DisplayType::colour).text(), std::string(24, '\n'));
}

}  // namespace
}  // namespace setup
