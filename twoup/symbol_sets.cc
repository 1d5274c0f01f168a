#include "twoup/symbol_sets.h"

#include <algorithm>
#include <string>

#include "printerfacts/symbol_sets.h"
#include "twoup/pc8_text.h"

namespace twoup {
namespace {

constexpr unsigned char kMissing = '?';
constexpr SymbolSet kInOrder[] = {SymbolSet::pc8, SymbolSet::windows_1252, SymbolSet::iso_8859_1};
// The id of each set in the printer's table, in the order of SymbolSet.
constexpr std::string_view kIds[] = {"10U", "19U", "0N", "8U"};
constexpr std::size_t kSets = std::size(kIds);

const printerfacts::SymbolSet& table_of(std::size_t set) {
  return *printerfacts::find_symbol_set(kIds[set]);
}

// Every character of the printer's sets lies below this.
constexpr char32_t kTableEnd = 0x2600;

// The byte of each character below kTableEnd in a set, kMissing where it has none: the set's
// bytes from 20h up, but for DEL.
using ByteTable = std::array<unsigned char, kTableEnd>;
ByteTable byte_table(const printerfacts::SymbolSet& set) {
  ByteTable bytes;
  bytes.fill(kMissing);
  for (int byte = 0xFF; byte >= 0x20; --byte) {
    const char32_t c = set.characters[static_cast<std::size_t>(byte)];
    if (byte != 0x7F && c != 0 && c < kTableEnd) bytes[c] = static_cast<unsigned char>(byte);
  }
  return bytes;
}

}  // namespace

unsigned char symbol_set_byte(SymbolSet set, char32_t c) {
  if (c < 0x20 || c == 0x7F) return kMissing;
  if (c < 0x80) return static_cast<unsigned char>(c);
  if (set == SymbolSet::pc8) return pc8_byte(c);
  if (c >= kTableEnd) return kMissing;
  static const auto tables = [] {
    std::array<ByteTable, kSets> made;
    for (std::size_t each = 0; each < kSets; ++each) made[each] = byte_table(table_of(each));
    return made;
  }();
  return tables[static_cast<std::size_t>(set)][c];
}

std::string_view select_command(SymbolSet set) {
  static const auto commands = [] {
    std::array<std::string, kSets> made;
    for (std::size_t each = 0; each < kSets; ++each) made[each] = "\x1b(" + std::string(kIds[each]);
    return made;
  }();
  return commands[static_cast<std::size_t>(set)];
}

void SymbolSetChoice::add(char32_t c, std::uint64_t times) {
  // Which of the sets lack each character, a bit for each: a text has many characters.
  static const auto lacking = [] {
    std::array<std::uint8_t, kTableEnd> bits{};
    for (char32_t each = 0; each < kTableEnd; ++each) {
      for (std::size_t at = 0; at < std::size(kInOrder); ++at) {
        if (symbol_set_byte(kInOrder[at], each) == kMissing) {
          bits[each] = static_cast<std::uint8_t>(bits[each] | 1u << at);
        }
      }
    }
    return bits;
  }();
  const unsigned lacked = c < kTableEnd ? lacking[c] : (1u << std::size(kInOrder)) - 1;
  for (std::size_t at = 0; at < std::size(kInOrder); ++at) {
    missing_[at] += (lacked >> at & 1) * times;
  }
}

SymbolSet SymbolSetChoice::choice() const {
  // The first of the fewest: none missing where a set holds them all.
  return kInOrder[std::min_element(missing_.begin(), missing_.end()) - missing_.begin()];
}

}  // namespace twoup
