#pragma once

#include <ostream>
#include <span>
#include <string>

#include "platform/clock.h"

namespace twoup {

// Most words that the command line takes.
inline constexpr std::size_t kMaxArguments = 28;

// One run of the lister: prints every file that the arguments name on "lpt1" as one job and
// reports on `out` (progress) and `err` (failures). Returns the exit code.
int run_twoup(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
              const platform::Clock& clock);

}  // namespace twoup
