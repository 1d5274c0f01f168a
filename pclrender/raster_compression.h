#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace pclrender {

// The longest raster row kept, in bytes (65,536 dots); bytes beyond it are dropped.
constexpr std::size_t kMaxRasterRowBytes = 8192;

// Decodes one transfer-raster-data row by compression method 0 (unencoded), 1 (run-length),
// 2 (TIFF packbits), 3 (delta row) or 9 (replacement delta row) into `row`, which holds the seed
// row (the row before) on entry. False for a method not known; `row` is then left as it was.
bool decode_raster_row(int method, std::span<const unsigned char> data,
                       std::vector<unsigned char>& row);

}  // namespace pclrender
