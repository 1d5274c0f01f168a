#include "pclrender/symbol_set.h"

#include <array>

#include "platform/code_page_437.h"

namespace pclrender {
namespace {

// Roman-8, bytes A0h to FFh (0 where the set leaves a byte empty).
constexpr std::array<char32_t, 96> kRoman8Upper = {
    0x00A0, 0x00C0, 0x00C2, 0x00C8, 0x00CA, 0x00CB, 0x00CE, 0x00CF,  // A0
    0x00B4, 0x02CB, 0x02C6, 0x00A8, 0x02DC, 0x00D9, 0x00DB, 0x20A4,  // A8
    0x00AF, 0x00DD, 0x00FD, 0x00B0, 0x00C7, 0x00E7, 0x00D1, 0x00F1,  // B0
    0x00A1, 0x00BF, 0x00A4, 0x00A3, 0x00A5, 0x00A7, 0x0192, 0x00A2,  // B8
    0x00E2, 0x00EA, 0x00F4, 0x00FB, 0x00E1, 0x00E9, 0x00F3, 0x00FA,  // C0
    0x00E0, 0x00E8, 0x00F2, 0x00F9, 0x00E4, 0x00EB, 0x00F6, 0x00FC,  // C8
    0x00C5, 0x00EE, 0x00D8, 0x00C6, 0x00E5, 0x00ED, 0x00F8, 0x00E6,  // D0
    0x00C4, 0x00EC, 0x00D6, 0x00DC, 0x00C9, 0x00EF, 0x00DF, 0x00D4,  // D8
    0x00C1, 0x00C3, 0x00E3, 0x00D0, 0x00F0, 0x00CD, 0x00CC, 0x00D3,  // E0
    0x00D2, 0x00D5, 0x00F5, 0x0160, 0x0161, 0x00DA, 0x0178, 0x00FF,  // E8
    0x00DE, 0x00FE, 0x00B7, 0x00B5, 0x00B6, 0x00BE, 0x2014, 0x00BC,  // F0
    0x00BD, 0x00AA, 0x00BA, 0x00AB, 0x25A0, 0x00BB, 0x00B1, 0x0000,  // F8
};

}  // namespace

SymbolSet symbol_set_from_id(int id) {
  switch (id) {
    case static_cast<int>(SymbolSet::pc_8):
      return SymbolSet::pc_8;
    case static_cast<int>(SymbolSet::iso_8859_1):
      return SymbolSet::iso_8859_1;
    case static_cast<int>(SymbolSet::ascii):
      return SymbolSet::ascii;
    default:
      return SymbolSet::roman_8;
  }
}

char32_t symbol_to_unicode(SymbolSet set, std::uint8_t byte) {
  if (byte == 0) return 0;
  if (byte < 0x20 || byte == 0x7F)
    return set == SymbolSet::pc_8 ? platform::cp437_to_unicode(byte) : 0;
  if (byte < 0x7F) return byte;
  switch (set) {
    case SymbolSet::pc_8:
      return platform::cp437_to_unicode(byte);
    case SymbolSet::iso_8859_1:
      return byte >= 0xA0 ? byte : 0;
    case SymbolSet::ascii:
      return 0;
    case SymbolSet::roman_8:
      return byte >= 0xA0 ? kRoman8Upper[byte - 0xA0] : 0;
  }
  return 0;
}

}  // namespace pclrender
