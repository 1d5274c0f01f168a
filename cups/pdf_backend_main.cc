// laserkit-pdf: a CUPS backend that files each job as the PDF that a PCL LaserJet would have
// printed of it, in the folder that its device URI names (laserkit-pdf:/FOLDER), through
// pclprinter. The scheduler runs it as its own user (the file's mode lets everyone run it):
// it needs no more than a folder that user may write, and the job's bytes are drawn by no root
// process.

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cups/pdf_backend.h"
#include "platform/program.h"

namespace {

constexpr std::string_view kName = "laserkit-pdf";

// pclprinter as LASERKIT_PCLPRINTER names it, else the one that the package installed, else
// the first on PATH: the scheduler's PATH need not hold the install's bin folder.
std::string pclprinter_program() {
  const char* set = std::getenv("LASERKIT_PCLPRINTER");
  if (set && *set) return set;
  if (::access(LASERKIT_INSTALLED_PCLPRINTER, X_OK) == 0) return LASERKIT_INSTALLED_PCLPRINTER;
  return "pclprinter";
}

int run_backend(const std::vector<std::string>& arguments, const std::string& argv0) {
  // pclprinter that goes away early shows as a failed write, not as a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  if (arguments.empty()) {
    // lpinfo -v: the device that the backend offers.
    std::cout << cups::pdf_backend_device_line();
    return cups::kBackendOk;
  }
  const std::string usage =
      "Usage: " + std::string(kName) + " job-id user title copies options [file]\n";
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "--version")) {
    if (arguments[0] == "--help") {
      std::cout << usage
                << "A CUPS backend: the scheduler runs it for a queue whose device is "
                   "laserkit-pdf:/FOLDER; see laserkit-cups(7).\n";
    } else {
      std::cout << kName << " (laserkit) " << LASERKIT_VERSION << "\n";
    }
    std::cout.flush();
    if (std::cout) return cups::kBackendOk;
    std::cerr << kName << ": standard output: write error\n";
    return cups::kBackendFailed;
  }
  cups::Messages messages(std::cerr);
  cups::ParsedJob parsed = cups::parse_filter_arguments(arguments);
  if (!parsed.job) {
    std::cerr << usage;
    messages.error(std::string(kName) + ": " + parsed.problem);
    return cups::kBackendFailed;
  }
  // The scheduler gives the whole URI in DEVICE_URI, and argv[0] without any password in it.
  const char* device_uri = std::getenv("DEVICE_URI");
  return cups::file_job(cups::FilingRun{*parsed.job, device_uri && *device_uri ? device_uri : argv0,
                                        pclprinter_program(), messages});
}

}  // namespace

int main(int argc, char** argv) {
  std::string argv0 = argc > 0 ? argv[0] : "";
  return platform::run_program(
      argc, argv,
      {kName, cups::kBackendFailed, platform::OutputFailureWording::said_by_the_run,
       cups::kBackendFailed},
      [&](const std::vector<std::string>& arguments, const platform::StandardStreams&) {
        return run_backend(arguments, argv0);
      });
}
