#include <unistd.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/program.h"
#include "printfilter/resident/filter_lending.h"
#include "twoup/exit_status.h"
#include "twoup/job_driver.h"

// run_twoup checks that standard output took its messages, and says it when not.
int main(int argc, char** argv) {
  // While ZENKO's filter is on, every printer job of the run borrows its state and prints
  // through it.
  printfilter::resident::lend_filter_to_jobs();
  return platform::run_program(
      argc, argv,
      {"twoup", twoup::kExitOutputFailed, platform::OutputFailureWording::said_by_the_run,
       twoup::kExitPrinterFailed},
      [](const std::vector<std::string>& arguments, const platform::StandardStreams& streams) {
        twoup::Terminals terminals{::isatty(STDIN_FILENO) == 1, ::isatty(STDERR_FILENO) == 1};
        return twoup::run_twoup(arguments, streams.out, streams.err, platform::system_clock(),
                                terminals);
      });
}
