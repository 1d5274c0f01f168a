#include <iostream>
#include <string>
#include <vector>

#include "printfilter/linux_machine.h"
#include "printfilter/zenko.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  printfilter::LinuxMachine machine;
  int status = printfilter::run_zenko(arguments, machine, std::cout);
  std::cout.flush();
  return status;
}
