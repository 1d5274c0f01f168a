#pragma once

#include <optional>
#include <string>

#include "setup/console/console.h"

namespace setup {

// How a run ended.
struct RunOutcome {
  int exit_code = 0;
  // For standard error after the terminal is given back; empty when there is nothing to say.
  std::string message;
  // The signal that ended the run, to be raised again once the terminal is back; 0 for none.
  int signal = 0;
};

// What a step of the run gives back: the run's end, or none when the run goes on. Every end is
// returned up to run_vandrelo, so that the terminal is given back on every path out.
using MaybeEnd = std::optional<RunOutcome>;

// The end of a run whose keyboard input ended.
RunOutcome input_ended(const console::InputEnd& end);
// The same when `ended` holds an end of input, else none.
MaybeEnd end_if_input_ended(const std::optional<console::InputEnd>& ended);

}  // namespace setup
