#pragma once

#include <curses.h>

#include <cstdint>
#include <vector>

namespace setup::console {

// The colours a terminal gives the display: none (attributes alone), the eight PC colours with
// bold for the bright ones, or all sixteen.
enum class ColourSupport { none, eight, sixteen };

// What a terminal with `colours` colours and `pairs` colour pairs (from curses, once colours
// have started) can give.
ColourSupport colour_support(int colours, int pairs);

// A colour pair in curses colour numbers, defined before drawing.
struct ColourPair {
  short number;
  short foreground;
  short background;
};

// The pairs that cell_style names for `colour`, in the order they are defined.
std::vector<ColourPair> colour_pairs(ColourSupport colour);

// How curses draws one cell of the display.
struct CellStyle {
  attr_t attributes = A_NORMAL;
  short pair = 0;
  // Drawn as a space: the character would not be seen on the PC.
  bool blank = false;
};

// The cell with display attribute `attribute`, as the monochrome adapter or the colour one
// shows it.
CellStyle cell_style(std::uint8_t attribute, bool monochrome, ColourSupport colour);

}  // namespace setup::console
