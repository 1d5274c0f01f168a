#include <signal.h>

#include <iostream>
#include <string>
#include <vector>

#include "printfilter/linux_filter_switch.h"
#include "printfilter/standard_descriptors.h"
#include "printfilter/zenko.h"

namespace {

void tell(std::string_view what) { std::cerr << "ZENKO: " << what << std::endl; }

// A failed write of the messages is said on standard error; the run's status stays what the
// run did.
int finish(int status) {
  std::cout.flush();
  if (!std::cout) std::cerr << "ZENKO: standard output: write error" << std::endl;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  printfilter::fill_closed_standard_descriptors();
  // A file too large for the limit fails its write, which is said, rather than ending the run.
  ::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  switch (printfilter::zenko_request(arguments)) {
    case printfilter::ZenkoRequest::refused:
      printfilter::refuse_zenko_arguments(arguments, std::cerr);
      return printfilter::kZenkoRefused;
    case printfilter::ZenkoRequest::help:
      std::cout << printfilter::kZenkoUsage;
      return finish(printfilter::kZenkoOk);
    case printfilter::ZenkoRequest::version:
      std::cout << "ZENKO (laserkit) " << LASERKIT_VERSION << "\n";
      return finish(printfilter::kZenkoOk);
    case printfilter::ZenkoRequest::status: {
      printfilter::LinuxFilterSwitch filter(tell, printfilter::resident::CreateDir::no);
      return finish(printfilter::report_zenko_status(filter, std::cout, std::cerr));
    }
    case printfilter::ZenkoRequest::run:
      break;
  }
  printfilter::LinuxFilterSwitch filter(tell, printfilter::resident::CreateDir::yes);
  return finish(printfilter::run_zenko(arguments, filter, std::cout, std::cerr));
}
