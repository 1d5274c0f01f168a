#pragma once

#include <ostream>
#include <span>
#include <string>

#include "platform/clock.h"

namespace twoup {

// Which of the program's standard streams are terminals: they decide whether no argument means
// standard input, and whether a progress line is drawn.
struct Terminals {
  bool input = false;
  bool error = false;
};

// One run of the lister: prints every file that the arguments name on "lpt1" as one job and
// reports on `out` (progress) and `err` (failures and the job's summary). Returns the exit code.
int run_twoup(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
              const platform::Clock& clock, Terminals terminals);

}  // namespace twoup
