#pragma once

// Picture files for tests, made in memory: packed scan lines, the picture header and the
// 128-byte transfer header in front of it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "picprint/picture_reader.h"

namespace picprint::testing {

// PackBits for one scan line: repeat runs for three or more equal bytes, literals otherwise.
inline std::string pack_row(const PictureRow& row) {
  std::string packed;
  std::size_t i = 0;
  while (i < row.size()) {
    std::size_t same = 1;
    while (i + same < row.size() && row[i + same] == row[i] && same < 128) ++same;
    if (same >= 3) {
      packed += static_cast<char>(257 - same);
      packed += static_cast<char>(row[i]);
      i += same;
      continue;
    }
    std::size_t start = i;
    while (i < row.size() && i - start < 128) {
      if (i + 2 < row.size() && row[i] == row[i + 1] && row[i] == row[i + 2]) break;
      ++i;
    }
    packed += static_cast<char>(i - start - 1);
    packed.append(row.begin() + static_cast<std::ptrdiff_t>(start),
                  row.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return packed;
}

inline std::string pack_rows(const std::vector<PictureRow>& rows) {
  std::string packed;
  for (const PictureRow& row : rows) packed += pack_row(row);
  return packed;
}

// A row of one byte value, and a row whose bytes are worked out from the row number.
inline PictureRow filled_row(unsigned char value) {
  PictureRow row;
  row.fill(value);
  return row;
}
inline PictureRow pattern_row(int number) {
  PictureRow row;
  for (std::size_t i = 0; i < row.size(); ++i) {
    row[i] = static_cast<unsigned char>((i / 9 + static_cast<std::size_t>(number)) % 5 == 0
                                            ? 0x00
                                            : (number * 31 + static_cast<int>(i) * 7) & 0xFF);
  }
  return row;
}
inline std::vector<PictureRow> pattern_rows(int count) {
  std::vector<PictureRow> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (int number = 0; number < count; ++number) rows.push_back(pattern_row(number));
  return rows;
}

// The 512-byte picture header: version, then patterns and fill (here a recognisable junk).
inline std::string picture_header(std::uint8_t version = 2) {
  std::string header(512, '\0');
  header[3] = static_cast<char>(version);
  for (std::size_t i = 4; i < header.size(); ++i) header[i] = static_cast<char>(i * 13);
  return header;
}

// A 128-byte transfer header with a file name and a four-letter file type.
inline std::string transfer_header(const std::string& name, const std::string& type = "PNTG") {
  std::string header(128, '\0');
  header[1] = static_cast<char>(name.size());
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 63), header.begin() + 2);
  std::copy_n(type.begin(), std::min<std::size_t>(type.size(), 4), header.begin() + 65);
  std::copy_n("MPNT", 4, header.begin() + 69);
  return header;
}

inline std::string bare_picture(const std::string& packed, std::uint8_t version = 2) {
  return picture_header(version) + packed;
}
inline std::string transferred_picture(const std::string& packed, const std::string& name) {
  return transfer_header(name) + picture_header() + packed;
}

// A row's bytes as a string, to compare with and to append to.
inline std::string string_of(const PictureRow& row) { return {row.begin(), row.end()}; }

}  // namespace picprint::testing
