#pragma once

#include <cstdint>
#include <span>

#include "printfilter/filter.h"
#include "printfilter/printer_output.h"

namespace printfilter {

// filter_char for each byte in turn, with the same output and the same state at the end, but
// runs of text and data bytes handled in bulk.
void filter_bytes(FilterState& state, std::span<const std::uint8_t> bytes, PrinterOutput& out);

}  // namespace printfilter
