/*
 * Works out how much of a portrait sheet a framed picture may use, and refuses offsets that would
 * push it past that area. printable_area() converts a paper's size from dots to decipoints, and
 * placement_fits() sets the picture's size at its own resolution against the result. Inches appear
 * only in the text of a refusal.
 */
#include "cups/picture_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cups/paper.h"
#include "printerfacts/framed_picture.h"
#include "printerfacts/papers.h"

namespace cups {
namespace {

constexpr double kDecipointsPerInch = 720;
constexpr double kDecipointsPerDot = 2.4;  // at 300 dpi, the printer's grid
constexpr double kTopMargin = 360;         // half an inch: vertical position 0
constexpr double kUnprintableEdge = printerfacts::kUnprintableEdge * kDecipointsPerDot;

// Only the height loses margins, since vertical position 0 lies below the top one. The name stays
// a view, so its text must outlive the area.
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
  std::optional<Paper> paper = page_size ? printerfacts::paper_named(*page_size) : Paper::letter;
  if (paper) {
    const printerfacts::PaperFacts& sheet = printerfacts::facts_of(*paper);
    return area_of(sheet.name, sheet.portrait.width, sheet.length);
  }
  const printerfacts::PaperFacts& a4 = printerfacts::facts_of(Paper::a4);
  const printerfacts::PaperFacts& letter = printerfacts::facts_of(Paper::letter);
  // Each minimum is taken on its own, so the area lies within both sheets.
  return area_of("of an unknown size: A4's width, Letter's length",
                 std::min(a4.portrait.width, letter.portrait.width),
                 std::min(a4.length, letter.length));
}

platform::Result<void> placement_fits(const PrintableArea& area, int resolution,
                                      const AskedOffset& horizontal, const AskedOffset& vertical) {
  double width = printerfacts::kFramedDotsAcross * kDecipointsPerInch / resolution;
  double height = printerfacts::kFramedDotsDown * kDecipointsPerInch / resolution;
  // Negative when the picture is wider than the area; then no offset passes the test below.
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
