/*
 * Turns a character into one printable byte by range tests, then by a table indexed with the code
 * point. The table is filled once, from a list of substitutes and then the symbol set's upper
 * half, so later calls only read an array.
 */
#include "twoup/pc8_text.h"

#include <algorithm>
#include <array>

#include "printerfacts/symbol_sets.h"

namespace twoup {
namespace {

constexpr unsigned char kMissing = '?';

struct LookAlike {
  char32_t character;
  unsigned char printed;
};

constexpr LookAlike kLookAlikes[] = {
    {U'\u00A0', ' '}, {U'\u00AD', '-'},  {U'\u2010', '-'}, {U'\u2011', '-'},  {U'\u2012', '-'},
    {U'\u2013', '-'}, {U'\u2014', '-'},  {U'\u2015', '-'}, {U'\u2018', '\''}, {U'\u2019', '\''},
    {U'\u201A', ','}, {U'\u2032', '\''}, {U'\u201C', '"'}, {U'\u201D', '"'},  {U'\u201E', '"'},
    {U'\u2033', '"'}, {U'\u2022', 0xF9}, {U'\u2212', '-'},
};

// Every character that PC-8 holds or has a look-alike for lies below this.
constexpr char32_t kTableEnd = 0x2600;

unsigned char lookup(char32_t c) {
  // The list goes before the set, so U+00A0 gives 20h and not the FFh it has in the set.
  for (const LookAlike& look_alike : kLookAlikes) {
    if (look_alike.character == c) return look_alike.printed;
  }
  const auto& characters = printerfacts::find_symbol_set("10U")->characters;
  // The index found is the byte itself; starting at 80h keeps the set's pictures for 01h and 7Fh
  // from giving those bytes.
  auto found = std::find(characters.begin() + 0x80, characters.end(), c);
  return found == characters.end() ? kMissing
                                   : static_cast<unsigned char>(found - characters.begin());
}

}  // namespace

unsigned char pc8_byte(char32_t c) {
  if (c < 0x20 || c == 0x7F) return kMissing;
  if (c < 0x80) return static_cast<unsigned char>(c);
  if (c >= kTableEnd) return kMissing;
  static const std::array<unsigned char, kTableEnd> table = [] {
    std::array<unsigned char, kTableEnd> bytes{};
    for (char32_t at = 0x80; at < kTableEnd; ++at) bytes[at] = lookup(at);
    return bytes;
  }();
  return table[c];
}

}  // namespace twoup
