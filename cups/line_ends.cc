/*
 * Puts a carriage return before each line feed that lacks one, remembering across calls whether
 * the last byte was one.
 */
#include "cups/line_ends.h"

namespace cups {

void LoneLineFeeds::translate(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  out.reserve(out.size() + bytes.size() + bytes.size() / 16);
  for (std::uint8_t c : bytes) {
    if (c == '\n' && !after_carriage_return_) out.push_back('\r');
    out.push_back(c);
    after_carriage_return_ = c == '\r';
  }
}

}  // namespace cups
