#pragma once

// Pieces of PCL jobs that the pclrender tests build their cases from.

#include <cstddef>
#include <string>

namespace pclrender::testing {

// `piece` `times` over.
inline std::string repeated(const std::string& piece, std::size_t times) {
  std::string result;
  result.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) result += piece;
  return result;
}

// A bitmap font 7 of 30-dot pitch with character 65 as given: WIDTH by HEIGHT dots.
inline std::string font_with_a(int width, int height, const std::string& dots) {
  std::string header(26, '\0');
  header[17] = 120;
  std::string glyph = {4, 0, 14, 1, 0, 0, 0, 0, 0, 10};
  for (int v : {width, height, 120}) {
    glyph += static_cast<char>(v >> 8);
    glyph += static_cast<char>(v & 0xFF);
  }
  glyph += dots;
  return "\x1b*c7D\x1b)s26W" + header + "\x1b*c65E\x1b(s" + std::to_string(glyph.size()) + "W" +
         glyph + "\x1b(7X";
}

}  // namespace pclrender::testing
