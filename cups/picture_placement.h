#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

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

// Whether a picture at `resolution` dots per inch, its frame's top left corner `horizontal` and
// `vertical` decipoints from the area's origin, fits wholly in `area`. Where it does not, the
// error's target gives the offsets in inches, as OffsetX and OffsetY set them, and its detail
// those that do fit. The offsets are as the job asked, before they are held to the printer's
// range, so that the error quotes them.
platform::Result<void> placement_fits(const PrintableArea& area, int resolution, double horizontal,
                                      double vertical);

}  // namespace cups
