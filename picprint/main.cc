#include <iostream>
#include <string>
#include <vector>

#include "picprint/job_driver.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  int status = picprint::run_zov(arguments, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
