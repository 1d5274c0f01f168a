#pragma once

#include <span>

#include "platform/printer_port.h"
#include "platform/result.h"

namespace platform {

// While the resident print filter is on, a program's printer bytes go through it, one whole
// write at a time, and what the filter sends goes to printer 0: `port` itself when it is LPT1,
// else LPT1 as this program's environment names it. Returns whether the bytes went through
// the filter: false when it is off, not there or has gone, so that the caller prints them
// straight. Fails only when the printer write does.
Result<bool> print_through_resident(PrinterPort& port, std::span<const unsigned char> bytes);

}  // namespace platform
