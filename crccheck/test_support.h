#pragma once

// Helpers shared by the crccheck tests.

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "crccheck/chunk_sum.h"
#include "crccheck/crc16.h"
#include "crccheck/file_sum.h"
#include "testsupport/bytes.h"
#include "testsupport/test_support.h"

namespace crccheck::testing {

inline std::vector<std::uint8_t> random_bytes(std::mt19937_64& rng, std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

// The report's numbers the plain way: chunk by chunk through `kernel`, then two zero bytes.
template <typename Kernel>
FileSum reference_sum(std::span<const std::uint8_t> bytes, Kernel kernel) {
  std::uint16_t reg = 0;
  for (std::size_t at = 0; at < bytes.size(); at += kChunkSize) {
    reg = kernel(reg, bytes.subspan(at, std::min(kChunkSize, bytes.size() - at)));
  }
  static constexpr std::uint8_t kZeros[2] = {0, 0};
  return {kernel(reg, std::span<const std::uint8_t>(kZeros, 2)), bytes.size()};
}

inline FileSum reference_sum(std::span<const std::uint8_t> bytes) {
  return reference_sum(bytes, add_to_crc_bitwise);
}

using platform::testing::byte_vector_of;
using platform::testing::bytes_of;

// A fresh directory, removed with everything in it at the end of the test.
using platform::testing::TempDir;

}  // namespace crccheck::testing
