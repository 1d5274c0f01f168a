#pragma once

#include <memory>
#include <string>

#include "platform/printer/printer_destination.h"
#include "platform/printer/printer_port.h"
#include "platform/printer_waits.h"

namespace platform {

// Connects to a network printer's raw port, trying each address of the host for at most
// `waits.connect`. The port it gives sends without ever raising SIGPIPE, reads and drops what
// the printer sends back, and closes only once the printer has taken the whole job: it ends
// the sending side and waits for the printer to close its own, for at most `waits.close`. A
// reset, or a printer that hangs up before it has taken every byte, is a failure.
Result<std::unique_ptr<PrinterPort>> open_socket_port(int printer, const PrinterDestination& where,
                                                      const std::string& name,
                                                      const PrinterWaits& waits);

}  // namespace platform
