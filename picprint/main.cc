#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "picprint/exit_status.h"
#include "picprint/job_driver.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  int status = picprint::run_zov(arguments, std::cout, std::cerr);
  // The progress lines are part of the run: a standard output that cannot take them fails it.
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    int error = errno;
    std::cerr << "Can't write standard output: " << std::strerror(error) << '\n';
    return picprint::kExitFailure;
  }
  return status;
}
