#include <unistd.h>

#include <string>
#include <vector>

#include "lpcopy/lpcopy.h"
#include "platform/program.h"
#include "printfilter/resident/filter_lending.h"

namespace {

int run(const std::vector<std::string>& arguments, const platform::StandardStreams& streams) {
  auto standard_input = [] {
    return platform::InputStream::open("/dev/stdin", platform::StreamMode::binary);
  };
  auto progress = ::isatty(STDERR_FILENO) ? platform::ProgressLine::Shown::on_terminal
                                          : platform::ProgressLine::Shown::never;
  return lpcopy::run_lpcopy(arguments, standard_input, streams.out, streams.err, progress);
}

}  // namespace

// The usage and the version are all lpcopy writes on standard output; run_lpcopy checks them.
int main(int argc, char** argv) {
  // While ZENKO's filter is on, every printer job of the run borrows its state and prints
  // through it.
  printfilter::resident::lend_filter_to_jobs();
  return platform::run_program(
      argc, argv,
      {"lpcopy", lpcopy::kLpcopyOutputFailed, platform::OutputFailureWording::said_by_the_run,
       lpcopy::kLpcopyPrinterFailed},
      run);
}
