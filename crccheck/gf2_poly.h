#pragma once

#include <cstdint>

#include "crccheck/crc16.h"

namespace crccheck {

// Arithmetic on polynomials over GF(2) modulo the generator, for building tables and folding
// constants at compile time.

constexpr std::uint16_t times_x_mod(std::uint16_t a) {
  return (a & 0x8000U) != 0 ? static_cast<std::uint16_t>((a << 1) ^ kPolynomial)
                            : static_cast<std::uint16_t>(a << 1);
}

constexpr std::uint16_t x_pow_mod(unsigned k) {
  std::uint16_t r = 1;
  for (; k > 0; --k) r = times_x_mod(r);
  return r;
}

constexpr std::uint16_t mul_mod(std::uint16_t a, std::uint16_t b) {
  std::uint16_t r = 0;
  for (int i = 15; i >= 0; --i) {
    r = times_x_mod(r);
    if (((b >> i) & 1U) != 0) r ^= a;
  }
  return r;
}

}  // namespace crccheck
