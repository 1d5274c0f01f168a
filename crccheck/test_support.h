#pragma once

// Helpers shared by the crccheck tests.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "crccheck/chunk_sum.h"
#include "crccheck/crc16.h"
#include "crccheck/file_sum.h"

namespace crccheck::testing {

inline std::vector<std::uint8_t> random_bytes(std::mt19937_64& rng, std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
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

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "crccheck-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  std::string write(const std::string& name, std::span<const std::uint8_t> bytes) const {
    const auto file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return file.string();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace crccheck::testing
