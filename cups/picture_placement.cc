#include "cups/picture_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cups/paper.h"
#include "picprint/picture_reader.h"
#include "picprint/raster_writer.h"

namespace cups {
namespace {

constexpr double kDecipointsPerInch = 720;
constexpr double kDecipointsPerDot = 2.4;  // at 300 dpi, the printer's grid
constexpr double kTopMargin = 360;         // half an inch: vertical position 0
constexpr double kUnprintableEdge = 50 * kDecipointsPerDot;

// The picture with its frame: 72 bytes between two black side bytes, 720 rows between frames.
constexpr int kFramedWidth = 8 * (static_cast<int>(picprint::kRowBytes) + 2);
constexpr int kFramedHeight = picprint::kPictureRows + 2 * picprint::kFrameRows;

// Logical page width and sheet length in dots at 300 dpi (portrait).
struct Sheet {
  std::string_view name;
  int width_dots;
  int length_dots;
};
constexpr Sheet kLetter{"Letter", 2400, 3300};
constexpr Sheet kA4{"A4", 2338, 3508};
constexpr Sheet kLegal{"Legal", 2400, 4200};

PrintableArea area_of(std::string_view name, int width_dots, int length_dots) {
  return {name, width_dots * kDecipointsPerDot,
          length_dots * kDecipointsPerDot - kTopMargin - kUnprintableEdge};
}

std::string inches(double decipoints) {
  char text[32];
  // Down to the hundredth, so that every offset named fits.
  std::snprintf(text, sizeof text, "%.2f", std::floor(decipoints / kDecipointsPerInch * 100) / 100);
  return text;
}

}  // namespace

PrintableArea printable_area(std::optional<std::string> page_size) {
  std::optional<Paper> paper = page_size ? named_paper(*page_size) : Paper::letter;
  if (paper == Paper::letter) return area_of(kLetter.name, kLetter.width_dots, kLetter.length_dots);
  if (paper == Paper::a4) return area_of(kA4.name, kA4.width_dots, kA4.length_dots);
  if (paper == Paper::legal) return area_of(kLegal.name, kLegal.width_dots, kLegal.length_dots);
  return area_of("of an unknown size: A4's width, Letter's length",
                 std::min(kA4.width_dots, kLetter.width_dots),
                 std::min(kA4.length_dots, kLetter.length_dots));
}

platform::Result<void> placement_fits(const PrintableArea& area, int resolution,
                                      const AskedOffset& horizontal, const AskedOffset& vertical) {
  double width = kFramedWidth * kDecipointsPerInch / resolution;
  double height = kFramedHeight * kDecipointsPerInch / resolution;
  double most_right = area.width - width;
  double most_down = area.height - height;
  if (horizontal.decipoints >= 0 && vertical.decipoints >= 0 &&
      horizontal.decipoints <= most_right && vertical.decipoints <= most_down) {
    return {};
  }
  return platform::Error{
      {},
      "OffsetX=" + horizontal.inches + " and OffsetY=" + vertical.inches +
          " put it off the printable area of the sheet (" + std::string(area.name) + ")",
      0,
      "at " + std::to_string(resolution) + " dpi the framed picture is " + inches(width) + " by " +
          inches(height) + " inches, and it fits with OffsetX from 0 to " + inches(most_right) +
          " and OffsetY from 0 to " + inches(most_down)};
}

}  // namespace cups
