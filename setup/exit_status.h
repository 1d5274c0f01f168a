#pragma once

namespace setup {

// The normal end.
inline constexpr int kExitSuccess = 0;
// No usable terminal: not a terminal, too small, unknown to curses, or gone during the run.
inline constexpr int kExitNoTerminal = 1;
// LPT1 was opened but a write to it or its close failed.
inline constexpr int kExitPrinterWriteFailed = 2;
// Anything else that stopped the run early (out of memory).
inline constexpr int kExitInternalError = 3;
// LPT1 could not be opened: nothing was sent.
inline constexpr int kExitPrinterUnavailable = 4;
// The help or version text could not be written to standard output.
inline constexpr int kExitOutputFailed = 5;

}  // namespace setup
