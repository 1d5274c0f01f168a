#include "setup/printer_output.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/interrupt.h"
#include "platform/output_stream.h"
#include "setup/exit_status.h"
#include "setup/printer_commands.h"

namespace setup {

MaybeEnd write_to_lpt1(console::Console& console, std::string_view text) {
  // Away from the key wait, a signal ends the run from elsewhere: the terminal goes back first.
  std::optional<platform::InterruptAction> give_back;
  if (std::function<void()> restore = console.restore_on_signal()) give_back.emplace(restore);
  // A signal between the last key wait and here went to the key wait's handler, which only
  // notes it: it ends the run now, or nothing would (the printer may never open).
  if (int noted = console.noted_signal()) {
    return input_ended({console::InputEnd::Reason::signal, noted});
  }
  auto output = platform::open_output("LPT1", platform::StreamMode::text);
  if (!output) {
    console.console_write("unable to open LPT1\n");
    // The screen that showed the message is gone once the terminal is given back.
    return RunOutcome{kExitPrinterUnavailable,
                      "unable to open LPT1\nVANDRELO: " + output.error().message()};
  }
  (*output)->write(text);
  platform::Result<void> closed = (*output)->close();
  if (!closed) {
    console.console_write("unable to write to LPT1\n");
    return RunOutcome{kExitPrinterWriteFailed,
                      "VANDRELO: unable to write to LPT1: " + closed.error().message()};
  }
  return std::nullopt;
}

MaybeEnd request_printer_page(console::Console& console, int request) {
  std::string command = page_request_command(request);
  if (command.empty()) return std::nullopt;
  return write_to_lpt1(console, command);
}

}  // namespace setup
