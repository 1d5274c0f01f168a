#include "crccheck/crc16.h"

#include <array>

#include "crccheck/gf2_poly.h"

namespace crccheck {

std::uint16_t add_to_crc_bitwise(std::uint16_t reg, std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    for (int bit = 7; bit >= 0; --bit) {
      const bool top = (reg & 0x8000U) != 0;
      reg = static_cast<std::uint16_t>((reg << 1) | ((byte >> bit) & 1U));
      if (top) reg ^= kPolynomial;
    }
  }
  return reg;
}

namespace {

// kTables[k][b] = b * x^(8 * (k + 2)) mod P: the weight of a byte k + 2 places before the end of
// a 16-byte step; kTables[14] and kTables[15] weigh the register that precedes the step.
constexpr std::array<std::array<std::uint16_t, 256>, 16> make_tables() {
  std::array<std::array<std::uint16_t, 256>, 16> tables{};
  for (unsigned k = 0; k < 16; ++k) {
    const std::uint16_t weight = x_pow_mod(8 * (k + 2));
    for (unsigned b = 0; b < 256; ++b) {
      tables[k][b] = mul_mod(static_cast<std::uint16_t>(b), weight);
    }
  }
  return tables;
}

constexpr auto kTables = make_tables();

}  // namespace

std::uint16_t add_to_crc_slice16(std::uint16_t reg, std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  while (n >= 16) {
    // New register = reg * x^128 + the 16 bytes, mod P; the last two bytes need no table.
    unsigned r = (static_cast<unsigned>(p[14]) << 8) | p[15];
    r ^= kTables[15][reg >> 8] ^ kTables[14][reg & 0xFFU];
    r ^= kTables[13][p[0]] ^ kTables[12][p[1]] ^ kTables[11][p[2]] ^ kTables[10][p[3]];
    r ^= kTables[9][p[4]] ^ kTables[8][p[5]] ^ kTables[7][p[6]] ^ kTables[6][p[7]];
    r ^= kTables[5][p[8]] ^ kTables[4][p[9]] ^ kTables[3][p[10]] ^ kTables[2][p[11]];
    r ^= kTables[1][p[12]] ^ kTables[0][p[13]];
    reg = static_cast<std::uint16_t>(r);
    p += 16;
    n -= 16;
  }
  for (; n > 0; --n, ++p) {
    reg = static_cast<std::uint16_t>((static_cast<unsigned>(reg) << 8 | *p) ^ kTables[0][reg >> 8]);
  }
  return reg;
}

std::uint16_t add_to_crc(std::uint16_t reg, std::span<const std::uint8_t> bytes) {
  static const bool use_clmul = clmul_available();
  // Below a few steps the folding set-up costs more than it saves.
  if (use_clmul && bytes.size() >= 128) return add_to_crc_clmul(reg, bytes);
  return add_to_crc_slice16(reg, bytes);
}

std::uint16_t crc_of(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kZeros[2] = {0, 0};
  return add_to_crc(add_to_crc(0, bytes), kZeros);
}

}  // namespace crccheck
