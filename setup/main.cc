#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <variant>

#include "setup/console/terminal_backend.h"
#include "setup/exit_status.h"
#include "setup/setup_program.h"

// Arguments are ignored.
int main() {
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
