#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace picprint {

// The output when the command line names none.
inline constexpr const char* kDefaultOutput = "ZOV.LST";

// One run of the picture printer with the command line's arguments (without the program's
// name): prints the picture as one LaserJet job, reports progress on `out` and failures on
// `err`, and returns the exit status.
int run_zov(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace picprint
