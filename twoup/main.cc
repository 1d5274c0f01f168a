#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "twoup/job_driver.h"
#include "twoup/standard_input.h"

int main(int argc, char** argv) {
  twoup::fill_closed_standard_descriptors();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  twoup::Terminals terminals{::isatty(STDIN_FILENO) == 1, ::isatty(STDERR_FILENO) == 1};
  return twoup::run_twoup(arguments, std::cout, std::cerr, platform::system_clock(), terminals);
}
