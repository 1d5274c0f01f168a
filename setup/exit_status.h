#pragma once

namespace setup {

// The normal end, and also the end after LPT1 could not be opened.
inline constexpr int kExitSuccess = 0;
// No usable terminal: not a terminal, too small, unknown to curses, or gone during the run.
inline constexpr int kExitNoTerminal = 1;
// LPT1 was opened but a write to it or its close failed.
inline constexpr int kExitPrinterWriteFailed = 2;
// Anything else that stopped the run early (out of memory).
inline constexpr int kExitInternalError = 3;

}  // namespace setup
