#pragma once

#include <string>

namespace setup {

// Ends the setup program from wherever it is: thrown by the few places that end the program
// and caught only by run_vandrelo, so that the terminal is given back on the way out.
struct ProgramEnd {
  int exit_code = 0;
  // For standard error once the terminal is back (the screen it was shown on is gone then).
  std::string message;
};

}  // namespace setup
