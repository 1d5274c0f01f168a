#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

// An open connection to the place where one printer's bytes go (see printer_destination.h).
// Programs do not write to it themselves: their bytes reach it through the printer service.
class PrinterPort {
 public:
  explicit PrinterPort(int printer) : printer_(printer) {}
  virtual ~PrinterPort() = default;
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;

  int printer() const { return printer_; }

  // Hands all the bytes on, in order, or fails.
  virtual Result<void> send(std::span<const unsigned char> bytes) = 0;
  // Ends the connection once the destination has all the bytes; for a command, waits for it and
  // fails unless it exits with 0; for a network printer, waits for it to close its side.
  virtual Result<void> close() = 0;

 private:
  int printer_;
};

// Opens printer 0..2 at its destination as the environment sets it now. A file or device is
// held for this program's job until the port closes (see destination_lock.h); a terminal or
// serial line is put in raw mode until then.
Result<std::unique_ptr<PrinterPort>> open_printer_port(int printer);

// The bytes that end this program's printer jobs, such as a printer reset. When SIGINT, SIGTERM
// or SIGHUP ends the run while a printer port is open, the port sends them after the bytes sent
// so far, as far as the printer takes them within a short, fixed time, so that the printer is
// not left in the middle of the job. None by default.
void end_interrupted_jobs_with(std::string_view bytes);

}  // namespace platform
