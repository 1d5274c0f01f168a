/*
 * Unpacks one compressed raster row into a byte vector that also carries the row before. Methods
 * 0, 1 and 2 build the row afresh and lose the old content, while 3 and 9 patch it in place, so
 * for them the caller must pass the last result back in. Data that ends too early ends the row
 * there and still counts as success.
 */
#include "pclrender/raster_compression.h"

#include <algorithm>

namespace pclrender {

bool decode_raster_row(int method, std::span<const unsigned char> data,
                       std::vector<unsigned char>& row) {
  // Bytes of the row from `at` on, those past the longest row dropped; `from` is null for a run
  // of `byte`.
  auto put = [&](std::size_t at, const unsigned char* from, unsigned char byte, std::size_t n) {
    // Offsets can carry `at` far past the limit; leaving here also keeps the subtraction below
    // from wrapping.
    if (at >= kMaxRasterRowBytes) return;
    n = std::min(n, kMaxRasterRowBytes - at);
    // A replacement past the end of the seed leaves a gap, which is filled with zeros.
    if (row.size() < at + n) row.resize(at + n, 0);
    if (from) {
      std::copy_n(from, n, row.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
      std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(at), n, byte);
    }
  };
  switch (method) {
    case 0:
      row.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(
                                                  std::min(data.size(), kMaxRasterRowBytes)));
      return true;
    case 1: {  // pairs of a repeat count and a byte
      row.clear();
      // A last count without its byte is ignored. The count is one less than the repeats: 01 07
      // gives two bytes of 07.
      for (std::size_t i = 0; i + 1 < data.size() && row.size() < kMaxRasterRowBytes; i += 2) {
        std::size_t n = std::min<std::size_t>(data[i] + 1u, kMaxRasterRowBytes - row.size());
        row.insert(row.end(), n, data[i + 1]);
      }
      return true;
    }
    case 2: {  // TIFF packbits
      row.clear();
      std::size_t i = 0;
      while (i < data.size() && row.size() < kMaxRasterRowBytes) {
        auto control = static_cast<signed char>(data[i++]);
        if (control >= 0) {
          std::size_t n = std::min<std::size_t>(control + 1u, data.size() - i);
          n = std::min(n, kMaxRasterRowBytes - row.size());
          row.insert(row.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                     data.begin() + static_cast<std::ptrdiff_t>(i + n));
          // Steps over the whole stated length, even past the end of the data, where the loop then
          // stops.
          i += static_cast<std::size_t>(control) + 1;
        } else if (control != -128 && i < data.size()) {
          // The unsigned subtraction wraps to the right count: for FF, control is -1 and the byte
          // is repeated twice.
          std::size_t n = std::min<std::size_t>(1u - control, kMaxRasterRowBytes - row.size());
          row.insert(row.end(), n, data[i++]);
        }
      }
      return true;
    }
    case 3: {  // delta row: replacements in the seed row
      std::size_t at = 0;
      std::size_t i = 0;
      while (i < data.size()) {
        unsigned char command = data[i++];
        // The top three bits hold the count less one, the low five the offset: 40 replaces three
        // bytes at offset 0.
        std::size_t count = (command >> 5) + 1u;
        std::size_t offset = command & 0x1F;
        if (offset == 31) {
          while (i < data.size()) {
            unsigned char more = data[i++];
            // 1F FF 02 gives 31 + 255 + 2 = 288; a byte below 255 ends the offset.
            offset += more;
            if (more != 255) break;
          }
        }
        // Offsets count from the end of the last replacement, not from the start of the row.
        at += offset;
        count = std::min(count, data.size() - i);
        put(at, data.data() + i, 0, count);
        at += count;
        i += count;
      }
      return true;
    }
    case 9: {  // replacement delta row, the replacements literal or a run
      std::size_t at = 0;
      std::size_t i = 0;
      // A field with all its bits set goes on in the next bytes. The call for the offset must come
      // before that for the count, as their extra bytes lie in that order.
      auto extended = [&](std::size_t value, std::size_t largest) {
        if (value != largest) return value;
        while (i < data.size()) {
          unsigned char more = data[i++];
          value += more;
          if (more != 255) break;
        }
        return value;
      };
      while (i < data.size()) {
        unsigned char command = data[i++];
        bool run = (command & 0x80) != 0;
        std::size_t offset =
            extended(run ? (command >> 5) & 0x03 : (command >> 3) & 0x0F, run ? 3 : 15);
        // The 2 or 1 is added after the extra bytes: 9F 03 44 is a run of 31 + 3 + 2 = 36.
        std::size_t count =
            extended(run ? command & 0x1F : command & 0x07, run ? 31 : 7) + (run ? 2 : 1);
        at += offset;
        if (run) {
          if (i >= data.size()) break;
          put(at, nullptr, data[i++], count);
        } else {
          count = std::min(count, data.size() - i);
          put(at, data.data() + i, 0, count);
          i += count;
        }
        at += count;
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace pclrender
