#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace crccheck {

// The size of one read of the file, 7FFFh bytes.
inline constexpr std::size_t kChunkSize = 32767;

// The register change of any number of full chunks, kept cheaply.
//
// The generator is (x+1)(x^15+x+1) with x^15+x+1 primitive, so x^32767 = 1 mod P and
// add_to_crc(reg, chunk) == reg ^ add_to_crc(0, chunk) for a full chunk. The chunks' effects
// therefore add up: XOR the chunks themselves into one chunk-sized sum and reduce it once.
class ChunkSum {
 public:
  ChunkSum() { sum_.fill(0); }

  // Adds whole chunks; bytes.size() must be a multiple of kChunkSize.
  void add_chunks(std::span<const std::uint8_t> bytes);
  // Adds the chunks another sum holds.
  void merge(const ChunkSum& other);
  // The register after all the chunks added so far, starting from `reg`.
  std::uint16_t apply(std::uint16_t reg) const;

 private:
  std::array<std::uint8_t, kChunkSize> sum_;
};

// dst[i] ^= src[i] for i < n, at memory speed.
void xor_into(std::uint8_t* dst, const std::uint8_t* src, std::size_t n);

}  // namespace crccheck
