#pragma once

// A string's bytes, as the byte-level interfaces take them.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace platform::testing {

// A view of `text`'s bytes; valid as long as `text` is.
inline std::span<const unsigned char> bytes_of(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// A copy of `text`'s bytes, for tables that keep them.
inline std::vector<std::uint8_t> byte_vector_of(std::string_view text) {
  return {text.begin(), text.end()};
}

}  // namespace platform::testing
