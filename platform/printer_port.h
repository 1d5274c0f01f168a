#pragma once

#include <memory>
#include <span>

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
  // Ends the connection; for a command, waits for it and fails unless it exits with 0.
  virtual Result<void> close() = 0;

 private:
  int printer_;
};

// Opens printer 0..2 at its destination as the environment sets it now.
Result<std::unique_ptr<PrinterPort>> open_printer_port(int printer);

}  // namespace platform
