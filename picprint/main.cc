#include <string>
#include <vector>

#include "picprint/exit_status.h"
#include "picprint/job_driver.h"
#include "platform/program.h"
#include "printfilter/resident/filter_lending.h"

// The progress lines are part of the run: a standard output that cannot take them fails it.
int main(int argc, char** argv) {
  // While ZENKO's filter is on, every printer job of the run borrows its state and prints
  // through it.
  printfilter::resident::lend_filter_to_jobs();
  return platform::run_program(
      argc, argv,
      {"zov", picprint::kExitFailure, platform::OutputFailureWording::cant_write,
       picprint::kExitFailure},
      [](const std::vector<std::string>& arguments, const platform::StandardStreams& streams) {
        return picprint::run_zov(arguments, streams.out, streams.err);
      });
}
