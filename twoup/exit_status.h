#pragma once

namespace twoup {

inline constexpr int kExitSuccess = 0;
// No argument, or more than the command line may hold.
inline constexpr int kExitUsage = 1;
// The printer could not be opened, or a write to it failed during the run.
inline constexpr int kExitPrinterFailed = 255;

}  // namespace twoup
