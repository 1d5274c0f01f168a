/*
 * Turns the end of keyboard input into a RunOutcome with exit code kExitNoTerminal. A signal
 * passes on its number and no message; the other reasons give a message and signal 0.
 */
#include "setup/program_end.h"

#include "setup/exit_status.h"

namespace setup {

RunOutcome input_ended(const console::InputEnd& end) {
  switch (end.reason) {
    case console::InputEnd::Reason::signal:
      return {kExitNoTerminal, {}, end.signal};
    case console::InputEnd::Reason::terminal_lost:
      return {kExitNoTerminal, "VANDRELO: the terminal went away; the run was ended", 0};
    case console::InputEnd::Reason::input_closed:
      break;
  }
  return {kExitNoTerminal, "VANDRELO: the keyboard input ended; the run was ended", 0};
}

MaybeEnd end_if_input_ended(const std::optional<console::InputEnd>& ended) {
  if (!ended) return std::nullopt;
  return input_ended(*ended);
}

}  // namespace setup
