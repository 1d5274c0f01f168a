#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "twoup/job_driver.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  twoup::Terminals terminals{::isatty(STDIN_FILENO) == 1, ::isatty(STDERR_FILENO) == 1};
  return twoup::run_twoup(arguments, std::cout, std::cerr, platform::system_clock(), terminals);
}
