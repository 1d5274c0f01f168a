#pragma once

#include <string_view>

#include "setup/console/console.h"
#include "setup/program_end.h"
#include "setup/setup_state.h"

namespace setup {

// One open, one write and one close of LPT1. When LPT1 cannot be opened, says so at the cursor
// and ends the program; a failed write or close ends it too, so that no output is lost unsaid.
[[nodiscard]] MaybeEnd write_to_lpt1(console::Console& console, std::string_view text);

// Sends the Start-up Page (2) or Font Test Pages (3) command; any other number does nothing.
[[nodiscard]] MaybeEnd request_printer_page(console::Console& console, int request);

}  // namespace setup
