// Every CRC path against the bit-by-bit register. Input: two bytes of start register, one byte of
// alignment, then the message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "crccheck/crc16.h"
#include "crccheck/file_sum.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const auto reg = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
  // Shifts the message's start by 0 to 63 bytes within the buffer; an input byte of 70 gives 6.
  const std::size_t offset = data[2] % 64;
  const std::size_t n = size - 3;
  std::vector<std::uint8_t> buffer(offset + n);
  // An empty message skips the copy, because an empty vector's data() may be null, which memcpy
  // must not be given even for zero bytes.
  if (n > 0) std::memcpy(buffer.data() + offset, data + 3, n);
  const std::span<const std::uint8_t> message(buffer.data() + offset, n);

  const std::uint16_t expected = crccheck::add_to_crc_bitwise(reg, message);
  if (crccheck::add_to_crc_slice16(reg, message) != expected) std::abort();
  if (crccheck::add_to_crc(reg, message) != expected) std::abort();
  // The availability check comes first so that short-circuiting keeps this kernel from running
  // where it is unsupported.
  if (crccheck::clmul_available() && crccheck::add_to_crc_clmul(reg, message) != expected) {
    std::abort();
  }
  // sum_bytes starts from register 0 and ends with two zero bytes, so its reference does the same
  // and ignores reg.
  static constexpr std::uint8_t kZeros[2] = {0, 0};
  const crccheck::FileSum whole = crccheck::sum_bytes(message);
  if (whole.crc != crccheck::add_to_crc_bitwise(crccheck::add_to_crc_bitwise(0, message), kZeros) ||
      whole.byte_count != n) {
    std::abort();
  }
  return 0;
}
