#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace crccheck {

// The generator x^16 + x^15 + x^2 + 1 without its top term (CRC-16/UMTS).
inline constexpr std::uint16_t kPolynomial = 0x8005;

// Shifts `bytes` through the 16-bit register, most significant bit first, and returns the new
// register. The message enters at the bottom (the augmented form): after the data, two zero bytes
// turn the register into the CRC. Picks the fastest kernel this CPU has.
std::uint16_t add_to_crc(std::uint16_t reg, std::span<const std::uint8_t> bytes);

// The same, one bit at a time: the reference every faster kernel is checked against.
std::uint16_t add_to_crc_bitwise(std::uint16_t reg, std::span<const std::uint8_t> bytes);

// The same with sixteen 256-entry tables, sixteen bytes per step. Runs on any CPU.
std::uint16_t add_to_crc_slice16(std::uint16_t reg, std::span<const std::uint8_t> bytes);

// Whether add_to_crc_clmul may be called on this CPU (x86-64 with PCLMULQDQ and SSSE3).
bool clmul_available();

// The same by carry-less multiply folding, 64 bytes per step. Only when clmul_available().
std::uint16_t add_to_crc_clmul(std::uint16_t reg, std::span<const std::uint8_t> bytes);

// The CRC of a whole message from an empty register: the bytes, then two zero bytes.
std::uint16_t crc_of(std::span<const std::uint8_t> bytes);

}  // namespace crccheck
