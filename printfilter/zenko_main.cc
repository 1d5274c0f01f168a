#include <signal.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/program.h"
#include "printfilter/linux_filter_switch.h"
#include "printfilter/zenko.h"

namespace {

void tell(std::string_view what) { std::cerr << "ZENKO: " << what << std::endl; }

int zenko(const std::vector<std::string>& arguments, const platform::StandardStreams& streams) {
  // A file too large for the limit fails its write, which is said, rather than ending the run.
  ::signal(SIGXFSZ, SIG_IGN);
  switch (printfilter::zenko_request(arguments)) {
    case printfilter::ZenkoRequest::refused:
      printfilter::refuse_zenko_arguments(arguments, streams.err);
      return printfilter::kZenkoRefused;
    case printfilter::ZenkoRequest::help:
      streams.out << printfilter::kZenkoUsage;
      return printfilter::kZenkoOk;
    case printfilter::ZenkoRequest::version:
      streams.out << "ZENKO (laserkit) " << LASERKIT_VERSION << "\n";
      return printfilter::kZenkoOk;
    case printfilter::ZenkoRequest::status: {
      printfilter::LinuxFilterSwitch filter(tell, printfilter::resident::CreateDir::no);
      return printfilter::report_zenko_status(filter, streams.out, streams.err);
    }
    case printfilter::ZenkoRequest::stop: {
      printfilter::LinuxFilterSwitch filter(tell, printfilter::resident::CreateDir::no);
      return printfilter::stop_zenko(filter, streams.out, streams.err);
    }
    case printfilter::ZenkoRequest::run:
      break;
  }
  printfilter::LinuxFilterSwitch filter(tell, printfilter::resident::CreateDir::yes);
  return printfilter::run_zenko(arguments, filter, streams.out, streams.err);
}

}  // namespace

// A failed write of the messages is said on standard error; the run's status stays what the
// run did.
int main(int argc, char** argv) {
  return platform::run_program(
      argc, argv,
      {"ZENKO", platform::kRunStatusKept, platform::OutputFailureWording::name_and_write_error,
       printfilter::kZenkoFailed},
      zenko);
}
