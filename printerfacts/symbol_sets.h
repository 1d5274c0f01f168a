#pragma once

#include <array>
#include <span>
#include <string_view>

namespace printerfacts {

// The PCL typeface numbers of the printer's own fonts.
inline constexpr int kLinePrinter = 0;
inline constexpr int kCourier = 3;
inline constexpr int kSymbol = 16686;

// A symbol set of a PCL printer: what each of its bytes prints.
struct SymbolSet {
  // The value and letter that select it (ESC ( 19U), as the printer's manuals name it.
  std::string_view id;
  std::string_view name;
  // The typefaces of the printer's own fonts that carry it.
  std::span<const int> typefaces;
  // The character that each byte prints, 0 where it prints none. Control codes (below 20h)
  // print their character only as transparent print data.
  std::array<char32_t, 256> characters;
};

// Every symbol set whose characters are known, the printer's default (Roman-8) first.
std::span<const SymbolSet> symbol_sets();

// Whether the printer's own fonts of `typeface` carry `set`.
bool carries(const SymbolSet& set, int typeface);

// The set that `id` selects, or null where none is known.
const SymbolSet* find_symbol_set(std::string_view id);

// The number that stands for a set in font headers: its value * 32 + its letter - 64 ("19U" is
// 629); -1 for an id that is not a value and a capital letter.
int symbol_set_number(std::string_view id);

}  // namespace printerfacts
