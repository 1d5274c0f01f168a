/*
 * Picks one row of a fixed font table by elimination. All rows start as candidates, and each
 * characteristic in turn drops those that meet it less well, so an earlier one outweighs those
 * after it. A step that would drop every row is skipped, which keeps the list from running empty.
 * Where the nearest value counts, best_toward finds it first and narrow then keeps the rows that
 * have it.
 */
#include "pclrender/font_selection.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "printerfacts/symbol_sets.h"

namespace pclrender {
namespace {

struct HeldFont {
  Typeface face;
  int typeface;    // the PCL typeface number
  double advance;  // dots
  double points;
  int style;
  int weight;
};

// The one bold weight held: a wanted weight from 1 to 7 ends here, from below as the next thicker
// or from above as the nearest.
constexpr int kBold = 3;

constexpr int kCourier = printerfacts::kCourier;
constexpr int kLinePrinter = printerfacts::kLinePrinter;
constexpr HeldFont kHeldFonts[] = {
    {Typeface::courier, kCourier, 30, 12, 0, 0},
    {Typeface::courier, kCourier, 30, 12, 1, 0},
    {Typeface::courier, kCourier, 30, 12, 0, kBold},
    {Typeface::courier, kCourier, 30, 12, 1, kBold},
    {Typeface::courier, kCourier, 25, 10, 0, 0},
    {Typeface::courier, kCourier, 25, 10, 1, 0},
    {Typeface::courier, kCourier, 25, 10, 0, kBold},
    {Typeface::courier, kCourier, 25, 10, 1, kBold},
    {Typeface::line_printer, kLinePrinter, 18, 8.5, 0, 0},
    {Typeface::line_printer, kLinePrinter, 18, 8.5, 1, 0},
    {Typeface::line_printer, kLinePrinter, 18, 8.5, 0, kBold},
    {Typeface::line_printer, kLinePrinter, 18, 8.5, 1, kBold},
};

double pitch_of(const HeldFont& f) { return kDotsPerInch / f.advance; }

using Candidates = std::vector<const HeldFont*>;

// Narrows the candidates to those that `keep` accepts, unless that leaves none.
template <typename Keep>
void narrow(Candidates& candidates, Keep keep) {
  Candidates kept;
  for (const HeldFont* f : candidates) {
    if (keep(*f)) kept.push_back(f);
  }
  if (!kept.empty()) candidates = std::move(kept);
}

enum class Side { above, below, either };

// The value of `of` closest to `wanted` among the candidates, taken from those on `side` of it
// while there are any.
template <typename Of>
double best_toward(const Candidates& candidates, Of of, double wanted, Side side) {
  // Lets 16.667 count as reaching a wanted 16.67.
  constexpr double kTolerance = 0.005;
  double best = 0;
  bool found = false;
  // The second pass, over values on the other side, runs only when the first found none: at pitch
  // 17 nothing is greater, so 16.667 is taken.
  for (bool same_side : {true, false}) {
    for (const HeldFont* f : candidates) {
      double v = of(*f);
      bool on_side = side == Side::either ||
                     (side == Side::above ? v >= wanted - kTolerance : v <= wanted + kTolerance);
      if (on_side != same_side) continue;
      if (!found || std::abs(v - wanted) < std::abs(best - wanted)) best = v;
      found = true;
    }
    if (found) break;
  }
  return best;
}

}  // namespace

PrinterFont select_printer_font(const FontCharacteristics& wanted) {
  Candidates candidates;
  for (const HeldFont& f : kHeldFonts) candidates.push_back(&f);
  narrow(candidates,
         [&](const HeldFont& f) { return typeface_carries(wanted.symbol_set, f.typeface); });
  // Every held font has fixed spacing.
  PrinterFont result;
  // Reported to the caller rather than used to narrow, since it would tell no two rows apart.
  result.spacing_met = !wanted.proportional;

  double pitch = best_toward(candidates, pitch_of, wanted.pitch, Side::above);
  narrow(candidates, [&](const HeldFont& f) { return std::abs(pitch_of(f) - pitch) < 1e-9; });
  double points = best_toward(
      candidates, [](const HeldFont& f) { return f.points; }, wanted.height, Side::either);
  narrow(candidates, [&](const HeldFont& f) { return f.points == points; });
  narrow(candidates, [&](const HeldFont& f) { return f.style == (wanted.style == 1 ? 1 : 0); });
  // A negative weight looks for thinner strokes first; as none below 0 is held, -3 ends at 0.
  double weight = best_toward(
      candidates, [](const HeldFont& f) { return static_cast<double>(f.weight); }, wanted.weight,
      wanted.weight >= 0 ? Side::above : Side::below);
  narrow(candidates, [&](const HeldFont& f) { return f.weight == weight; });
  narrow(candidates, [&](const HeldFont& f) { return f.typeface == wanted.typeface; });

  // No two rows share pitch, style and weight, so a single candidate is left here.
  const HeldFont& chosen = *candidates.front();
  result.style.typeface = chosen.face;
  result.style.italic = chosen.style == 1;
  result.style.bold = chosen.weight > 0;
  // 12 points become 12 * 300 / 72 = 50 dots.
  result.style.height = chosen.points * kDotsPerInch / 72;
  result.style.cell_width = chosen.advance;
  return result;
}

}  // namespace pclrender
