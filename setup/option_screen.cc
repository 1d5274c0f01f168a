/*
 * Draws the option screen and runs its key loop. Items are known by number throughout: the same
 * number indexes the text table and the marks in the state, drives the movement rules and is what
 * RETURN reports. run_menu draws the screen once, then for a key either moves the bar or settles a
 * result, stores the current item and redraws the two items concerned. Colours come from the roles
 * in SetupState, so these must be set before drawing.
 */
#include "setup/option_screen.h"

#include <cstdint>

namespace setup {

// Items 0 to 8 are fonts, 9 to 11 print modes, 12 and 13 orientations, 14 to 17 margins, 18 to 22
// paper sizes and 23 the copy count. The movement functions and mark_selection use these numbers
// directly, so reordering entries means changing them too. The padding spaces are drawn in the
// item's attribute and give the bar its width.
const std::array<menu_item, kItemCount> kMenuItems = {{
    {"   380    EPSON COMPRESSED         Portrait        22026  ", 3, 11},
    {"   381    EPSON ELITE              Portrait        32362  ", 4, 11},
    {"   382    EPSON PICA               Portrait        32580  ", 5, 11},
    {"   950    Q-FORMAT 16PT 7.0CPI     Portrait        22026  ", 6, 11},
    {"   958    Q-FORMAT 5PT 16.7 CPI    Landscape        7570  ", 7, 11},
    {"  7504    COURIER 10CPI            Landscape       12986  ", 8, 11},
    {"  7504    COURIER 10CPI ECS        Portrait        27136  ", 9, 11},
    {"  7506    PRESTIGE EL12CPI ECS     Portrait        23644  ", 10, 11},
    {"  7526    PRESTIGE ELT IT12CPI     Portrait        12582  ", 11, 11},
    {" Diablo 630  ", 15, 19},
    {" EPSON FX-80 ", 16, 19},
    {" QUME SPRINT ", 17, 19},
    {" Portrait  ", 15, 56},
    {" Landscape ", 16, 56},
    {" Top    =   0.00 ", 19, 20},
    {" Bottom =  11.00 ", 20, 20},
    {" Left   =   0.50 ", 21, 20},
    {" Right  =   8.25 ", 22, 20},
    {" A4     ", 19, 59},
    {" B5     ", 20, 59},
    {" Legal  ", 21, 59},
    {" Letter ", 22, 59},
    {" Mini   ", 23, 59},
    {"", 24, 19},
}};

namespace {

enum class Role { title, label };

struct FixedText {
  std::string_view text;
  int row;
  int column;
  Role role;
};

constexpr FixedText kHeadings[] = {
    {"QMS KISS (TM) Version: 1.1", 0, 26, Role::title},
    {"Defined Fonts", 1, 33, Role::title},
    {"Number   Name                     Orientation     Bytes", 2, 12, Role::label},
};

// The lone colons lead the options below a group's first row: the one at row 16, column 17 stands
// before item 10, which starts at column 19.
constexpr FixedText kLabels[] = {
    {"PRINTER CONFIGURATION", 13, 29, Role::title},
    {"PRINT MODE :", 15, 6, Role::label},
    {"PAGE ORIENTATION :", 15, 37, Role::label},
    {":", 16, 17, Role::label},
    {":", 16, 54, Role::label},
    {":", 17, 17, Role::label},
    {"PAGE MARGINS :", 19, 6, Role::label},
    {"PAPER SIZE :", 19, 46, Role::label},
    {":", 20, 19, Role::label},
    {":", 20, 57, Role::label},
    {":", 21, 19, Role::label},
    {":", 21, 57, Role::label},
    {":", 22, 19, Role::label},
    {":", 22, 57, Role::label},
    {":", 23, 57, Role::label},
    {"COPY COUNT :", 24, 6, Role::label},
};

constexpr char kBell = 0x07;

// Key codes of the option screen, as read_key gives them.
namespace key {
constexpr int kCtrlA = 1;
constexpr int kCtrlC = 3;
constexpr int kCtrlD = 4;
constexpr int kCtrlE = 5;
constexpr int kCtrlF = 6;
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kReturn = 13;
constexpr int kCtrlS = 19;
constexpr int kCtrlX = 24;
constexpr int kEscape = 27;
// A typed control character 28 to 31 has the same code as the arrow and moves the bar alike.
constexpr int kRight = 28;
constexpr int kLeft = 29;
constexpr int kUp = 30;
constexpr int kDown = 31;
constexpr int kSpace = 32;
constexpr int kPlus = 43;
constexpr int kMinus = 45;
constexpr int kSlash = 47;
constexpr int kQuestion = 63;
// Capitals suffice here, since run_menu folds small letters before it compares.
constexpr int kE = 69;
constexpr int kQ = 81;
constexpr int kX = 88;
constexpr int kHome = 200;
constexpr int kEnd = 201;
constexpr int kPageUp = 202;
constexpr int kPageDown = 203;
constexpr int kF1 = 210;
constexpr int kF2 = 211;
constexpr int kOtherExtended = 255;
}  // namespace key

void draw_fixed(const FixedText& text, const SetupState& state, console::Console& console) {
  int attribute = text.role == Role::title ? state.roles.attr_title : state.roles.attr_label;
  console.put_text(text.text, text.row, text.column, attribute);
}

// For the copy count the view points into the state's own text, so use it before that text
// changes.
std::string_view item_text(const SetupState& state, int item) {
  return item == kCopyCountItem ? std::string_view(state.copy_count_text) : kMenuItems[item].text;
}

void draw_item(const SetupState& state, console::Console& console, int item, int attribute) {
  console.put_text(item_text(state, item), kMenuItems[item].row, kMenuItems[item].column,
                   attribute);
}

// How an item looks without the bar. The bar's own attribute hides the mark until the bar moves
// on.
int marked_attribute(const SetupState& state, int item) {
  return state.selected[item] ? state.roles.attr_selected : state.roles.attr_normal;
}

bool in(int item, int first, int last) { return item >= first && item <= last; }

void clear_marks(SetupState& state, int first, int last) {
  for (int item = first; item <= last; ++item) state.selected[item] = 0;
}

}  // namespace

int next_item(int item) { return item == kItemCount - 1 ? 0 : item + 1; }

int previous_item(int item) { return item == 0 ? kItemCount - 1 : item - 1; }

// Each direction adjusts the item first, in the fixed order below, each test on the value the
// earlier ones left, and then takes one step.
int move_right(int item) {
  // Crosses from a margin to a paper size: 14 becomes 17, and the step gives 18. This test must
  // precede the next one, or 13 would become 17, then 20, and end on 21 instead of 18.
  if (in(item, 14, 17)) item += 3;
  if (item == 13) item += 4;
  // 11 ends on 14. Placed before the test for 13, it would be carried on to 18.
  if (item == 11) item += 2;
  // Print modes cross to the orientations: 9 ends on 12 and 10 on 13. It comes after the test for
  // 11 so that 9, raised to 11, is not raised again.
  if (in(item, 9, 10)) item += 2;
  return next_item(item);
}

int move_down(int item) {
  // The last margin skips the paper sizes and ends on 23. Tested after 13, it would also catch 13
  // raised to 17 and send it to 23 instead of 18.
  if (item == 17) item += 5;
  if (item == 13) item += 4;
  if (item == 11) item += 2;
  return next_item(item);
}

int move_left(int item) {
  if (in(item, 12, 14)) item -= 2;
  // 18 to 21 return to margins 14 to 17. Item 22 has no margin on its row, so it just steps back
  // to 21.
  if (in(item, 18, 21)) item -= 3;
  return previous_item(item);
}

int move_up(int item) {
  // The tests run from low items to high so that no result is adjusted twice: 23 becomes 18 and
  // ends on 17, but would go on to 14 if the test for 18 came later.
  if (item == 12) item -= 3;
  if (item == 14) item -= 2;
  if (item == 18) item -= 4;
  if (item == 23) item -= 5;
  return previous_item(item);
}

// Landscape fonts 4 and 5 exclude each other, and so do the portrait fonts, but the two groups are
// independent: choosing 5, 0 and 3 in turn leaves 3 and 5 marked.
void mark_selection(SetupState& state, int item) {
  if (item == 4) state.selected[5] = 0;
  if (item == 5) state.selected[4] = 0;
  if (in(item, 0, 3) || in(item, 6, 8)) {
    clear_marks(state, 0, 3);
    clear_marks(state, 6, 8);
  }
  if (in(item, kFirstEmulationItem, kLastEmulationItem)) {
    clear_marks(state, kFirstEmulationItem, kLastEmulationItem);
  }
  if (in(item, kFirstOrientationItem, kLastOrientationItem)) {
    clear_marks(state, kFirstOrientationItem, kLastOrientationItem);
  }
  if (in(item, kFirstPaperSizeItem, kLastPaperSizeItem)) {
    clear_marks(state, kFirstPaperSizeItem, kLastPaperSizeItem);
  }
  // Setting the mark after the clearing keeps an item marked when it is chosen again. The copy
  // count belongs to no cleared group, so nothing here removes its mark.
  if (!in(item, kFirstMarginItem, kLastMarginItem)) state.selected[item] = 1;
}

void draw_option_screen(const SetupState& state, console::Console& console) {
  for (const FixedText& text : kHeadings) draw_fixed(text, state, console);
  for (int item = 0; item < kItemCount; ++item) {
    draw_item(state, console, item, marked_attribute(state, item));
  }
  for (const FixedText& text : kLabels) draw_fixed(text, state, console);
  // Drawn last, to cover the plain look the loop above gave this item.
  draw_item(state, console, state.current_item, state.roles.attr_current);
}

console::UntilEnd<std::optional<MenuResult>> run_menu(SetupState& state,
                                                      console::Console& console) {
  draw_option_screen(state, console);
  for (;;) {
    console::UntilEnd<std::uint8_t> read = console.read_key();
    if (const console::InputEnd* end = std::get_if<console::InputEnd>(&read)) return *end;
    int code = std::get<std::uint8_t>(read);
    // Leaves before the redraw below, so the screen and the current item stay as the previous key
    // left them.
    if (code == key::kCtrlC) return std::nullopt;
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';

    int current = state.current_item;
    int previous = current;
    std::optional<MenuResult> result;
    switch (code) {
      case key::kRight:
      case key::kCtrlD:
        current = move_right(current);
        break;
      case key::kLeft:
      case key::kCtrlS:
        current = move_left(current);
        break;
      case key::kDown:
        current = move_down(current);
        break;
      case key::kUp:
        current = move_up(current);
        break;
      case key::kPlus:
      case key::kCtrlX:
      case key::kTab:
      case key::kSpace:
        current = next_item(current);
        break;
      case key::kOtherExtended:
      case key::kMinus:
      case key::kCtrlE:
      case key::kBackspace:
        current = previous_item(current);
        break;
      case key::kCtrlA:
      case key::kPageUp:
      case key::kHome:
        current = 0;
        break;
      case key::kCtrlF:
      case key::kPageDown:
      case key::kEnd:
        current = kItemCount - 1;
        break;
      case key::kQuestion:
      case key::kSlash:
      case key::kF1:
        // Carries the item within the result: '?' on item 23 gives HELP_FLAG + 23.
        result = static_cast<MenuResult>(HELP_FLAG + current);
        break;
      case key::kReturn:
        mark_selection(state, current);
        result = static_cast<MenuResult>(current);
        break;
      case key::kEscape:
      case key::kQ:
      case key::kX:
      case key::kE:
        result = MENU_LEAVE;
        break;
      case key::kF2:
        result = MENU_ABOUT;
        break;
      default:
        console.console_put(kBell);
        break;
    }
    state.current_item = static_cast<std::int16_t>(current);
    // The previous item goes first: when the bar has not moved, both calls draw the same item and
    // the second restores the bar.
    draw_item(state, console, previous, marked_attribute(state, previous));
    draw_item(state, console, current, state.roles.attr_current);
    // Returning after the redraw means that the caller finds screen and state in agreement.
    if (result) return result;
  }
}

}  // namespace setup
