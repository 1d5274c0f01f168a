#pragma once

#include <string>

#include "setup/console/console.h"
#include "setup/setup_state.h"

namespace setup {

// How a run ended.
struct RunOutcome {
  int exit_code = 0;
  // For standard error after the terminal is given back; empty when there is nothing to say.
  std::string message;
  // The signal that ended the run, to be raised again once the terminal is back; 0 for none.
  int signal = 0;
};

// The whole program on a console backend: start-up, the about screen, the main loop and the
// leave sequence.
RunOutcome run_vandrelo(console::Backend& backend);
// The same on a given state and console, which tests look at afterwards.
RunOutcome run_vandrelo(SetupState& state, console::Console& console);

// Start-up: the display type from the video mode, mode 3 for colour, then the about screen.
void start_up(SetupState& state, console::Console& console);

// One turn of the main loop: the option screen, then the action for its result.
void main_loop_step(SetupState& state, console::Console& console);

// Acts on one menu result as the main loop does.
void act_on_menu_result(SetupState& state, console::Console& console, MenuResult result);

// The copy count typed on row 23: 1 to 5000, asked again until it is.
void enter_copy_count(SetupState& state, console::Console& console);

void not_yet_implemented(const SetupState& state, console::Console& console);

// The prompts, the printer output and the end; returns only when the user declines to leave.
void leave_sequence(SetupState& state, console::Console& console);

}  // namespace setup
