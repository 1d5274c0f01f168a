#include <iostream>
#include <string>
#include <vector>

#include "crccheck/talmor.h"
#include "platform/program.h"

// run_talmor checks that standard output took the report, and says it when not.
int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return platform::run_program(
      argc, argv,
      {"TALMOR", crccheck::kExitOutputFailed, platform::OutputFailureWording::said_by_the_run,
       crccheck::kExitReadFailed},
      [](const std::vector<std::string>& arguments, const platform::StandardStreams& streams) {
        return crccheck::run_talmor(arguments, streams.in, streams.out, streams.err);
      });
}
