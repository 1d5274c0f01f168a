#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace twoup {

// The printer symbol sets that a listing can print its characters in: those a file is printed
// in, and Roman-8, the printer's default, in which a file sent as its bytes prints.
enum class SymbolSet { pc8, windows_1252, iso_8859_1, roman_8 };

// The byte that prints `c` in `set`: ASCII as it is, other characters where the set holds them
// (PC-8 also has look-alikes, see pc8_byte), anything else as "?". Never a control byte.
unsigned char symbol_set_byte(SymbolSet set, char32_t c);

// The PCL command that selects `set` for the primary font; at most kSelectCommandRoom bytes.
std::string_view select_command(SymbolSet set);
inline constexpr std::size_t kSelectCommandRoom = 8;

// Chooses the symbol set for the characters of a text: the first of PC-8, Windows 1252 and
// ISO 8859-1 that holds every one of them, or else the one that lacks the fewest.
class SymbolSetChoice {
 public:
  // A character of the text beyond ASCII, found `times` times.
  void add(char32_t c, std::uint64_t times = 1);
  SymbolSet choice() const;

 private:
  std::array<std::uint64_t, 3> missing_{};  // characters each set lacks, in the order above
};

}  // namespace twoup
