/*
 * Converts between code page 437 bytes and Unicode through the printer's symbol set table.
 */
#include "platform/code_page_437.h"

#include <array>

#include "printerfacts/symbol_sets.h"

namespace platform {
namespace {

// The printer's PC-8 symbol set is code page 437.
const std::array<char32_t, 256>& pc8_characters() {
  static const std::array<char32_t, 256>& characters =
      printerfacts::find_symbol_set("10U")->characters;
  return characters;
}

}  // namespace

char32_t cp437_to_unicode(std::uint8_t byte) {
  if (byte == 0) return U' ';
  return pc8_characters()[byte];
}

std::optional<std::uint8_t> unicode_to_cp437(char32_t c) {
  // ASCII and control codes map to themselves, and the search covers only the upper half, so the
  // glyph U+263A of byte 1 finds no byte.
  if (c < 0x80) return static_cast<std::uint8_t>(c);
  const std::array<char32_t, 256>& characters = pc8_characters();
  for (int byte = 0x80; byte < 0x100; ++byte) {
    if (characters[static_cast<std::size_t>(byte)] == c) return static_cast<std::uint8_t>(byte);
  }
  return std::nullopt;
}

}  // namespace platform
