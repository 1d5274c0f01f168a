#include "platform/printer_service.h"

namespace platform {

Result<void> print_characters(PrinterPort& port, std::span<const unsigned char> bytes) {
  return port.send(bytes);
}

}  // namespace platform
