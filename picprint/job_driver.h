#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "picprint/command_line.h"
#include "platform/input_stream.h"
#include "platform/output_stream.h"

namespace picprint {

// The output when the command line names none.
inline constexpr const char* kDefaultOutput = "ZOV.LST";

// One run of the picture printer with the command line's arguments (without the program's
// name): prints the picture as one LaserJet job, reports progress on `out` and failures on
// `err`, and returns the exit status.
int run_zov(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// The job itself, on a picture and an output that are open already, with the settings' options
// (their streams are not used): writes the job, reports on `out` and `err` as run_zov does, and
// returns the exit status. The output is left open, for the caller to flush and close.
int print_picture(platform::InputStream& picture, platform::OutputStream& output,
                  const JobSettings& settings, std::ostream& out, std::ostream& err);

}  // namespace picprint
