#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <variant>

#include "setup/console/terminal_backend.h"
#include "setup/exit_status.h"
#include "setup/setup_program.h"

namespace {

constexpr const char* kHelp =
    "Usage: VANDRELO\n"
    "Sets up the QMS KISS laser printer on LPT1 from a full-screen option screen.\n"
    "Takes no arguments; LPT1 names the printer (see laserkit-printers(7)).\n";

// --help and --version alone; true when one was answered.
bool answered_alone(int argc, char** argv, int& status) {
  if (argc != 2) return false;
  std::string word = argv[1];
  if (word == "--help") {
    std::fputs(kHelp, stdout);
  } else if (word == "--version") {
    std::printf("VANDRELO (laserkit) %s\n", LASERKIT_VERSION);
  } else {
    return false;
  }
  status = std::fflush(stdout) == 0 && !std::ferror(stdout) ? setup::kExitSuccess
                                                             : setup::kExitOutputFailed;
  if (status != setup::kExitSuccess) std::perror("VANDRELO: standard output");
  return true;
}

}  // namespace

// Any other arguments are ignored.
int main(int argc, char** argv) {
  if (int status = 0; answered_alone(argc, argv, status)) return status;
  auto started = setup::console::TerminalBackend::start();
  if (const std::string* why = std::get_if<std::string>(&started)) {
    std::fprintf(stderr, "%s\n", why->c_str());
    return setup::kExitNoTerminal;
  }
  auto& backend = std::get<std::unique_ptr<setup::console::TerminalBackend>>(started);
  setup::RunOutcome outcome;
  try {
    outcome = setup::run_vandrelo(*backend);
  } catch (const std::exception& failure) {
    outcome = {setup::kExitInternalError, std::string("VANDRELO: ") + failure.what(), 0};
  }
  backend->restore();
  std::fflush(stdout);
  if (!outcome.message.empty()) std::fprintf(stderr, "%s\n", outcome.message.c_str());
  if (outcome.signal != 0) {
    std::signal(outcome.signal, SIG_DFL);
    std::raise(outcome.signal);
  }
  return outcome.exit_code;
}
