#include "platform/printer_service.h"

#include "platform/resident_printing.h"

namespace platform {

Result<void> print_characters(PrinterPort& port, std::span<const unsigned char> bytes) {
  // While the resident print filter is on, the bytes go through it instead.
  Result<bool> filtered = print_through_resident(port, bytes);
  if (!filtered) return filtered.error();
  if (*filtered) return {};
  return port.send(bytes);
}

}  // namespace platform
