#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/program.h"
#include "printfilter/resident/filter_lending.h"
#include "setup/console/terminal_backend.h"
#include "setup/exit_status.h"
#include "setup/setup_program.h"

namespace {

constexpr const char* kHelp =
    "Usage: VANDRELO\n"
    "Sets up the QMS KISS laser printer on LPT1 from a full-screen option screen.\n"
    "Takes no arguments; LPT1 names the printer (see laserkit-printers(7)).\n";

// --help and --version alone; true when one was answered. The program's top level checks that
// standard output took it.
bool answered_alone(const std::vector<std::string>& arguments, std::ostream& out) {
  if (arguments.size() != 1) return false;
  if (arguments[0] == "--help") {
    out << kHelp;
  } else if (arguments[0] == "--version") {
    out << "VANDRELO (laserkit) " << LASERKIT_VERSION << "\n";
  } else {
    return false;
  }
  return true;
}

// Any other arguments are ignored.
int vandrelo(const std::vector<std::string>& arguments, const platform::StandardStreams& streams) {
  if (answered_alone(arguments, streams.out)) return setup::kExitSuccess;
  auto started = setup::console::TerminalBackend::start();
  if (!started) {
    streams.err << started.error().reason() << std::endl;
    return setup::kExitNoTerminal;
  }
  std::unique_ptr<setup::console::TerminalBackend>& backend = *started;
  // An error that escapes the run goes past the backend's destructor, which gives the terminal
  // back, to run_program, which says it.
  setup::RunOutcome outcome = setup::run_vandrelo(*backend);
  backend->restore();
  std::fflush(stdout);
  if (!outcome.message.empty()) streams.err << outcome.message << std::endl;
  if (outcome.signal != 0) {
    std::signal(outcome.signal, SIG_DFL);
    std::raise(outcome.signal);
  }
  return outcome.exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  // While ZENKO's filter is on, every printer job of the run borrows its state and prints
  // through it.
  printfilter::resident::lend_filter_to_jobs();
  return platform::run_program(
      argc, argv,
      {"VANDRELO", setup::kExitOutputFailed, platform::OutputFailureWording::name_and_reason,
       setup::kExitInternalError},
      vandrelo);
}
