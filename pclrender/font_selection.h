#pragma once

#include "pclrender/page.h"
#include "pclrender/symbol_set.h"
#include "printerfacts/symbol_sets.h"

namespace pclrender {

// The characteristics that a job asks of its primary or secondary font.
struct FontCharacteristics {
  SymbolSet symbol_set = SymbolSet::roman_8;
  bool proportional = false;
  double pitch = 10;   // characters per inch
  double height = 12;  // points
  int style = 0;       // 0 upright, 1 italic
  int weight = 0;      // stroke weight, -7 to 7
  int typeface = printerfacts::kCourier;
  int downloaded = -1;  // a downloaded font selected by its number
};

// One of the printer's own fonts, as the selection finds it.
struct PrinterFont {
  FontStyle style;          // height is the font's cell height in dots
  bool spacing_met = true;  // false: a proportional font was asked for and none is held
};

// The printer's font for the characteristics, chosen as the printer does: among its fonts, those
// that best meet the symbol set, then the spacing, the pitch (the next greater pitch, else the
// nearest smaller), the height (the nearest), the style (else upright), the stroke weight (the
// next thicker or thinner one), and last the typeface. It holds Courier at 10 and 12 pitch (12
// and 10 points) and Line Printer at 16.67 pitch (8.5 points), each upright and italic, medium
// and bold, all fixed-pitch, with the symbol sets that the printer's table says each carries. A
// font's advance is a whole number of dots: 30, 25 and 18.
PrinterFont select_printer_font(const FontCharacteristics& wanted);

}  // namespace pclrender
