/*
 * Translates PC display attribute bytes into curses attributes and colour pairs. The support level
 * picked from the terminal's limits decides both which pairs are defined and which numbers cells
 * refer to, so the numbering formulas in colour_pairs and cell_style must change together.
 * Monochrome cells and terminals without colours stay on pair 0.
 */
#include "setup/console/cell_style.h"

namespace setup::console {

namespace {

// Curses colours in the order of the PC's colour numbers.
constexpr short kPcColours[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

}  // namespace

ColourSupport colour_support(int colours, int pairs) {
  if (colours < 8) return ColourSupport::none;
  // Pairs are numbered 1 to 128, as curses reserves pair 0, so 128 pairs are one too few.
  if (colours >= 16 && pairs > 128) return ColourSupport::sixteen;
  if (pairs >= 64) return ColourSupport::eight;
  return ColourSupport::none;
}

std::vector<ColourPair> colour_pairs(ColourSupport colour) {
  std::vector<ColourPair> pairs;
  if (colour == ColourSupport::sixteen) {
    for (int background = 0; background < 8; ++background) {
      for (int foreground = 0; foreground < 16; ++foreground) {
        pairs.push_back({static_cast<short>(1 + background * 16 + foreground),
                         static_cast<short>(kPcColours[foreground & 7] + (foreground & 8)),
                         kPcColours[background]});
      }
    }
  } else if (colour == ColourSupport::eight) {
    // Pair 0, black on black, is left out because curses keeps it for the default colours.
    for (int pair = 1; pair < 64; ++pair) {
      pairs.push_back({static_cast<short>(pair), kPcColours[pair & 7], kPcColours[pair >> 3]});
    }
  }
  return pairs;
}

CellStyle cell_style(std::uint8_t attribute, bool monochrome, ColourSupport colour) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  CellStyle style;
  style.attributes = (attribute & 0x80) ? A_BLINK : A_NORMAL;
  if (monochrome) {
    // The monochrome adapter: 07h normal, 0Fh bright, 01h underline, 70h reverse.
    int low = foreground & 0x07;
    if (low == 0 && background == 0) {
      style.blank = true;
    } else if (low == 0 && background == 7) {
      style.attributes |= A_REVERSE;
    } else if (low == 1) {
      style.attributes |= A_UNDERLINE;
    }
    if (attribute & 0x08) style.attributes |= A_BOLD;
  } else if (colour == ColourSupport::sixteen) {
    // Compares all four foreground bits, so bright blue on blue (19h) stays visible.
    style.blank = foreground == background;
    style.pair = static_cast<short>(1 + background * 16 + foreground);
  } else if (colour == ColourSupport::eight) {
    if (foreground & 0x08) style.attributes |= A_BOLD;
    int low = foreground & 0x07;
    if (low == background) {
      style.blank = true;
      // Only the background of a blank cell shows, so another foreground will do: 00h takes pair 7
      // instead of the reserved 0, and 11h takes pair 8.
      low = background == 0 ? 7 : 0;
    }
    style.pair = static_cast<short>(background * 8 + low);
  } else {
    if (background != 0) style.attributes |= A_REVERSE;
    if (foreground & 0x08) style.attributes |= A_BOLD;
    style.blank = foreground == background;
  }
  return style;
}

}  // namespace setup::console
