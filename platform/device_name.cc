/*
 * Recognises DOS printer names by comparing them in upper case.
 */
#include "platform/device_name.h"

#include <cctype>
#include <string>

namespace platform {

std::optional<int> printer_number(std::string_view name) {
  // Only one colon comes off, so "LPT1::" is still a file name.
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  std::string upper;
  for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "PRN") return 0;
  if (upper.size() == 4 && upper.starts_with("LPT") && upper[3] >= '1' &&
      upper[3] < '1' + kPrinterCount) {
    return upper[3] - '1';
  }
  return std::nullopt;
}

}  // namespace platform
