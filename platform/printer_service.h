#pragma once

#include <cstdint>
#include <span>

#include "platform/printer_port.h"
#include "platform/result.h"

namespace platform {

// Printer status: selected and not busy.
inline constexpr std::uint8_t kPrinterReady = 0x90;

// The printer service's print-character request (the role of interrupt 17h, request 00h) for a
// run of bytes bound for the printer behind `port`, in order. Every byte that a program prints
// goes through here and nowhere else.
Result<void> print_characters(PrinterPort& port, std::span<const unsigned char> bytes);

}  // namespace platform
