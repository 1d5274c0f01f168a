#include "cups/filter_main.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/program.h"

namespace cups {
namespace {

int run_filter(const std::vector<std::string>& arguments, std::string_view name,
               const FilterBody& body) {
  // A printer that goes away shows as a failed write, reported, not as a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  Messages messages(std::cerr);
  const std::string usage =
      "Usage: " + std::string(name) + " job-id user title copies options [file]\n";
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "--version")) {
    // Asked by a person, not the scheduler: the answer goes to standard output.
    if (arguments[0] == "--help") {
      std::cout << usage << "A CUPS filter: the scheduler runs it; see laserkit-cups(7).\n";
    } else {
      std::cout << name << " (laserkit) " << LASERKIT_VERSION << "\n";
    }
    std::cout.flush();
    if (std::cout) return kFilterConverted;
    std::cerr << name << ": standard output: write error\n";
    return kFilterFailed;
  }
  ParsedJob parsed = parse_filter_arguments(arguments);
  if (!parsed.job) {
    std::cerr << usage;
    messages.error(std::string(name) + ": " + parsed.problem);
    return kFilterFailed;
  }
  JobOptions options = job_options(*parsed.job, std::getenv("PPD"));
  return body(FilterRun{*parsed.job, options, messages});
}

}  // namespace

// The answer to --help and --version is checked where it is written.
int filter_main(int argc, char** argv, std::string_view name, const FilterBody& body) {
  return platform::run_program(
      argc, argv,
      {name, kFilterFailed, platform::OutputFailureWording::said_by_the_run, kFilterFailed},
      [&](const std::vector<std::string>& arguments, const platform::StandardStreams&) {
        return run_filter(arguments, name, body);
      });
}

int finish_printer_output(platform::OutputStream& printer, Messages& messages, int status) {
  if (platform::Result<void> closed = printer.close(); !closed) {
    messages.error("cannot send the job to the printer: " + closed.error().message());
    return kFilterFailed;
  }
  return status;
}

}  // namespace cups
