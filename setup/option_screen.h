#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "setup/console/console.h"
#include "setup/setup_state.h"

namespace setup {

struct menu_item {
  std::string_view text;  // item 23 shows copy_count_text instead
  int row;
  int column;
};

extern const std::array<menu_item, kItemCount> kMenuItems;

// Where each direction takes the highlight bar from `item`.
int next_item(int item);
int previous_item(int item);
int move_right(int item);
int move_left(int item);
int move_down(int item);
int move_up(int item);

// RETURN on `item`: clears the marks it excludes, then marks it (never a margin item).
void mark_selection(SetupState& state, int item);

// Draws the whole option screen from the state.
void draw_option_screen(const SetupState& state, console::Console& console);

// Draws the option screen and handles keys until one calls for the main loop; nullopt when
// the user pressed Ctrl+C, which ends the screen without a choice.
console::UntilEnd<std::optional<MenuResult>> run_menu(SetupState& state, console::Console& console);

}  // namespace setup
