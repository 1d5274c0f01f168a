#pragma once

#include <optional>
#include <string_view>

namespace platform {

inline constexpr int kPrinterCount = 3;

// The printer number (0 for LPT1) that a DOS device name stands for: LPT1, LPT2, LPT3 and
// PRN (= LPT1), in any case, with or without a trailing colon. Any other name is a file.
std::optional<int> printer_number(std::string_view name);

}  // namespace platform
