#include <iostream>
#include <string>
#include <vector>

#include "printfilter/linux_machine.h"
#include "printfilter/zenko.h"

namespace {

void tell(std::string_view what) { std::cerr << "ZENKO: " << what << std::endl; }

// The run's status stays 0 in every case, as it always was; a failed write of the messages is
// said on standard error.
int finish(int status) {
  std::cout.flush();
  if (!std::cout) std::cerr << "ZENKO: standard output: write error" << std::endl;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  switch (printfilter::zenko_request(arguments)) {
    case printfilter::ZenkoRequest::help:
      std::cout << printfilter::kZenkoUsage;
      return finish(printfilter::kZenkoExit);
    case printfilter::ZenkoRequest::version:
      std::cout << "ZENKO (laserkit) " << LASERKIT_VERSION << "\n";
      return finish(printfilter::kZenkoExit);
    case printfilter::ZenkoRequest::status: {
      printfilter::LinuxMachine machine(tell, printfilter::resident::CreateDir::no);
      return finish(printfilter::report_zenko_status(machine, std::cout));
    }
    case printfilter::ZenkoRequest::run:
      break;
  }
  printfilter::LinuxMachine machine(tell, printfilter::resident::CreateDir::yes);
  return finish(printfilter::run_zenko(arguments, machine, std::cout));
}
