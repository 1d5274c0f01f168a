#pragma once

#include <cstdint>

namespace pclrender {

// A symbol set by its PCL number (value * 32 + letter - 64). The named ones are those the
// programs of the package select; every set of the printer's table is drawn as such.
enum class SymbolSet : int {
  roman_8 = 8 * 32 + ('U' - 64),        // ESC (8U, the printer's default
  pc_8 = 10 * 32 + ('U' - 64),          // ESC (10U, code page 437
  iso_8859_1 = 0 * 32 + ('N' - 64),     // ESC (0N, ECMA-94 Latin 1
  windows_1252 = 19 * 32 + ('U' - 64),  // ESC (19U, Windows Latin 1
  ascii = 0 * 32 + ('U' - 64),          // ESC (0U
};

// The symbol set a selection names; one whose characters are unknown falls back to Roman-8, as
// on the printer.
SymbolSet symbol_set_from_id(int id);

// Whether the printer's own fonts of `typeface` (a PCL typeface number) carry the set.
bool typeface_carries(SymbolSet set, int typeface);

// The Unicode character for a byte in the set, or 0 where the set has none. Control codes have
// characters only in PC-8; they are printed as such in transparent print data.
char32_t symbol_to_unicode(SymbolSet set, std::uint8_t byte);

// The Unicode character of a character code: a byte as the set maps it, and a code beyond a
// byte (from text parsed two bytes a character or as UTF-8) the character of that code in
// Unicode, whatever the set, as the printer draws it.
char32_t character_of(SymbolSet set, std::uint32_t code);

}  // namespace pclrender
