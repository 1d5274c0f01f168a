/*
 * Checks the font choice through a table of requests, each paired with the typeface, advance,
 * size, weight and slant it should end at. The requests start from the default characteristics and
 * change one or two of them, so a failing row points at the step that went wrong. Several rows set
 * two characteristics against each other to pin down their order. Proportional spacing is checked
 * apart from the table, by its flag alone.
 */
#include "pclrender/font_selection.h"

#include <gtest/gtest.h>

namespace pclrender {
namespace {

TEST(FontSelection, TheHeldFontThatBestMeetsEachCharacteristicInTurn) {
  struct Case {
    const char* name;
    FontCharacteristics wanted;
    Typeface face;
    double advance;  // dots
    double points;
    bool bold, italic;
  };
  // Takes a generic lambda so that a row can state just what differs from the defaults.
  auto with = [](auto change) {
    FontCharacteristics f;
    change(f);
    return f;
  };
  const Case cases[] = {
      {"the default", {}, Typeface::courier, 30, 12, false, false},
      {"12 pitch", with([](auto& f) { f.pitch = 12; }), Typeface::courier, 25, 10, false, false},
      {"17 pitch: none greater, the nearest smaller is 16.67", with([](auto& f) { f.pitch = 17; }),
       Typeface::line_printer, 18, 8.5, false, false},
      {"16.67 pitch", with([](auto& f) { f.pitch = 16.67; }), Typeface::line_printer, 18, 8.5,
       false, false},
      {"13 pitch: the next greater", with([](auto& f) { f.pitch = 13; }), Typeface::line_printer,
       18, 8.5, false, false},
      {"11 pitch: the next greater", with([](auto& f) { f.pitch = 11; }), Typeface::courier, 25, 10,
       false, false},
      {"5 pitch", with([](auto& f) { f.pitch = 5; }), Typeface::courier, 30, 12, false, false},
      {"pitch before typeface: Line Printer asked at 10 pitch", with([](auto& f) {
         // Settling the pitch at 10 leaves only Courier rows, so the typeface, looked at last, can
         // no longer change the result.
         f.typeface = 0;
         f.pitch = 10;
       }),
       Typeface::courier, 30, 12, false, false},
      {"pitch before height", with([](auto& f) {
         // The 8.5-point font is 16.67 pitch and is already out when the height is compared, which
         // leaves 12 points as the nearest.
         f.pitch = 10;
         f.height = 8.5;
       }),
       Typeface::courier, 30, 12, false, false},
      {"bold italic", with([](auto& f) {
         f.weight = 3;
         f.style = 1;
       }),
       Typeface::courier, 30, 12, true, true},
      {"a thicker weight than held: the nearest", with([](auto& f) { f.weight = 7; }),
       Typeface::courier, 30, 12, true, false},
      {"semi-bold: the next thicker", with([](auto& f) { f.weight = 1; }), Typeface::courier, 30,
       12, true, false},
      {"light: none thinner, medium", with([](auto& f) { f.weight = -3; }), Typeface::courier, 30,
       12, false, false},
      {"a style not held: upright", with([](auto& f) { f.style = 4; }), Typeface::courier, 30, 12,
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrinterFont font = select_printer_font(c.wanted);
    EXPECT_EQ(font.style.typeface, c.face);
    EXPECT_DOUBLE_EQ(font.style.cell_width, c.advance);
    // The table gives points and the result dots: 8.5 points are 35.4 dots.
    EXPECT_DOUBLE_EQ(font.style.height, c.points * 300 / 72);
    EXPECT_EQ(font.style.bold, c.bold);
    EXPECT_EQ(font.style.italic, c.italic);
    // Holds for each row because none of them asks for a proportional font.
    EXPECT_TRUE(font.spacing_met);
  }
  FontCharacteristics proportional;
  proportional.proportional = true;
  EXPECT_FALSE(select_printer_font(proportional).spacing_met);
}

}  // namespace
}  // namespace pclrender
