#include "setup/printer_output.h"

#include <memory>
#include <string>

#include "platform/output_stream.h"
#include "setup/exit_status.h"
#include "setup/printer_commands.h"
#include "setup/program_end.h"

namespace setup {

void write_to_lpt1(console::Console& console, std::string_view text) {
  auto output = platform::open_output("LPT1", platform::StreamMode::text);
  if (!output) {
    console.console_write("unable to open LPT1\n");
    // The screen that showed the message is gone once the terminal is given back.
    throw ProgramEnd{kExitSuccess, "unable to open LPT1\nVANDRELO: " + output.error().message()};
  }
  (*output)->write(text);
  platform::Result<void> closed = (*output)->close();
  if (!closed) {
    console.console_write("unable to write to LPT1\n");
    throw ProgramEnd{kExitPrinterWriteFailed,
                     "VANDRELO: unable to write to LPT1: " + closed.error().message()};
  }
}

void request_printer_page(console::Console& console, int request) {
  std::string command = page_request_command(request);
  if (!command.empty()) write_to_lpt1(console, command);
}

}  // namespace setup
