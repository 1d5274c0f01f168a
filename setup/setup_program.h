#pragma once

#include <string>

#include "setup/console/console.h"
#include "setup/program_end.h"
#include "setup/setup_state.h"

namespace setup {

// The whole program on a console backend: start-up, the about screen, the main loop and the
// leave sequence.
RunOutcome run_vandrelo(console::Backend& backend);
// The same on a given state and console, which tests look at afterwards.
RunOutcome run_vandrelo(SetupState& state, console::Console& console);

// Each step below gives back the run's end when the run ends in it.

// Start-up: the display type from the video mode, mode 3 for colour, then the about screen.
[[nodiscard]] MaybeEnd start_up(SetupState& state, console::Console& console);

// One turn of the main loop: the option screen, then the action for its result.
[[nodiscard]] MaybeEnd main_loop_step(SetupState& state, console::Console& console);

// Acts on one menu result as the main loop does.
[[nodiscard]] MaybeEnd act_on_menu_result(SetupState& state, console::Console& console,
                                          MenuResult result);

// The copy count typed on row 23: 1 to 5000, asked again until it is.
[[nodiscard]] MaybeEnd enter_copy_count(SetupState& state, console::Console& console);

[[nodiscard]] MaybeEnd not_yet_implemented(const SetupState& state, console::Console& console);

// The prompts, the printer output and the end; gives back none only when the user declines to
// leave.
[[nodiscard]] MaybeEnd leave_sequence(SetupState& state, console::Console& console);

}  // namespace setup
