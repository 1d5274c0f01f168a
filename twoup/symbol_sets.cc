#include "twoup/symbol_sets.h"

#include <algorithm>

#include "twoup/pc8_text.h"

namespace twoup {
namespace {

constexpr unsigned char kMissing = '?';
constexpr SymbolSet kInOrder[] = {SymbolSet::pc8, SymbolSet::windows_1252, SymbolSet::iso_8859_1};

// The characters of Windows 1252 at 80h to 9Fh, where ISO 8859-1 has control codes; 0 where
// it has none.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

unsigned char windows_1252_byte(char32_t c) {
  if (c >= 0xA0 && c <= 0xFF) return static_cast<unsigned char>(c);
  auto found = std::find(std::begin(kWindows1252High), std::end(kWindows1252High), c);
  if (c != 0 && found != std::end(kWindows1252High)) {
    return static_cast<unsigned char>(0x80 + (found - std::begin(kWindows1252High)));
  }
  return kMissing;
}

}  // namespace

unsigned char symbol_set_byte(SymbolSet set, char32_t c) {
  if (c < 0x20 || c == 0x7F) return kMissing;
  if (c < 0x80) return static_cast<unsigned char>(c);
  switch (set) {
    case SymbolSet::pc8:
      return pc8_byte(c);
    case SymbolSet::windows_1252:
      return windows_1252_byte(c);
    case SymbolSet::iso_8859_1:
      return c >= 0xA0 && c <= 0xFF ? static_cast<unsigned char>(c) : kMissing;
  }
  return kMissing;
}

std::string_view select_command(SymbolSet set) {
  switch (set) {
    case SymbolSet::pc8:
      return kSelectPc8;
    case SymbolSet::windows_1252:
      return "\x1b(19U";
    case SymbolSet::iso_8859_1:
      return "\x1b(0N";
  }
  return kSelectPc8;
}

void SymbolSetChoice::add(char32_t c) {
  for (std::size_t at = 0; at < std::size(kInOrder); ++at) {
    if (symbol_set_byte(kInOrder[at], c) == kMissing) ++missing_[at];
  }
}

SymbolSet SymbolSetChoice::choice() const {
  // The first of the fewest: none missing where a set holds them all.
  return kInOrder[std::min_element(missing_.begin(), missing_.end()) - missing_.begin()];
}

}  // namespace twoup
