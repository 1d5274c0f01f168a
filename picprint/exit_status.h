#pragma once

namespace picprint {

inline constexpr int kExitSuccess = 0;
// Any error that ends the run early: the command line, a file that does not open, a picture
// that is not one or breaks off, a failed write to the output.
inline constexpr int kExitFailure = 1;

}  // namespace picprint
