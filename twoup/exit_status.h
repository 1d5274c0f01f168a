#pragma once

namespace twoup {

inline constexpr int kExitSuccess = 0;
// No argument while standard input is a terminal.
inline constexpr int kExitUsage = 1;
// The messages on standard output could not be written.
inline constexpr int kExitOutputFailed = 2;
// An unknown option or a wrong value: nothing was done. It shares its status with the failure
// above, as the usual status of a command line refused.
inline constexpr int kExitBadCommandLine = 2;
// An argument matched no file, or a file that the arguments name could not be listed: it could
// not be opened or read to its end, or it was binary; the others were printed.
inline constexpr int kExitNotAllPrinted = 3;
// The printer could not be opened, or a write to it failed during the run.
inline constexpr int kExitPrinterFailed = 255;

}  // namespace twoup
