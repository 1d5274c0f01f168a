#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cups {

// The part of a portrait sheet that the picture job may draw on, in decipoints (1/720 inch):
// from the logical page's left edge (where a horizontal position of 0 is) to its right edge,
// and from the top margin (where a vertical position of 0 is) to the printable bottom.
struct PrintableArea {
  std::string_view name;
  double width;
  double height;
};

// The area of the sheet that PageSize names (see named_paper; Letter when not set); any other
// size gets the smallest width and height of the three.
PrintableArea printable_area(std::optional<std::string> page_size);

// Why a picture at `resolution` dots per inch, its frame's top left corner `horizontal` and
// `vertical` decipoints from the area's origin, does not fit wholly in `area`; nothing when it
// fits. The text gives the offsets in inches, as OffsetX and OffsetY set them, and those that
// do fit.
std::optional<std::string> placement_problem(const PrintableArea& area, int resolution,
                                             std::int16_t horizontal, std::int16_t vertical);

}  // namespace cups
