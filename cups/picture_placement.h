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

// The area of the sheet that PageSize names (see printerfacts::paper_named; Letter when not set);
// any other size gets the smallest width and height of the three.
PrintableArea printable_area(std::optional<std::string> page_size);

// An offset of the picture as the job asked for it, before it is held to the printer's range:
// in decipoints, and in inches as the job wrote it, which a refusal quotes.
struct AskedOffset {
  double decipoints;
  std::string inches;
};

// Whether a picture at `resolution` dots per inch, its frame's top left corner `horizontal` and
// `vertical` from the area's origin, fits wholly in `area`. Where it does not, the error's target
// quotes the offsets as OffsetX and OffsetY gave them, and its detail gives those that fit.
platform::Result<void> placement_fits(const PrintableArea& area, int resolution,
                                      const AskedOffset& horizontal, const AskedOffset& vertical);

}  // namespace cups
