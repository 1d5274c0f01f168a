// HP-GL/2's line types: the pen's path cut into dashes by a pattern that repeats along it,
// continued from one segment to the next (fixed types) or fitted to each segment (adaptive).
#include <algorithm>
#include <cmath>

#include "pclrender/hpgl_interpreter.h"

namespace pclrender {
namespace {

constexpr double kDotsPerMillimetre = kDotsPerInch / 25.4;
constexpr double kShortestPattern = 0.5;     // dots: a shorter pattern is drawn solid
constexpr std::size_t kMaxDashes = 100'000;  // of one segment
constexpr std::size_t kMaxPatternParts = 20;

}  // namespace

std::array<std::vector<double>, 9> HpglInterpreter::Line::default_patterns() {
  return {{
      {},
      {0, 100},
      {50, 50},
      {70, 30},
      {80, 10, 0, 10},
      {70, 10, 10, 10},
      {50, 10, 10, 10, 10, 10},
      {70, 10, 0, 10, 0, 10},
      {50, 10, 0, 10, 10, 10, 0, 10},
  }};
}

// UL index, drawn, left ...: a type's pattern in shares that are made to add up to 100.
void HpglInterpreter::ul(const HpglInstruction& in) {
  if (in.values.empty()) {
    line_.patterns = Line::default_patterns();
    return;
  }
  int index = static_cast<int>(std::abs(in.values[0]));
  if (index < 1 || index > 8) return;
  auto& pattern = line_.patterns[static_cast<std::size_t>(index)];
  if (in.values.size() == 1) {
    pattern = Line::default_patterns()[static_cast<std::size_t>(index)];
    return;
  }
  std::vector<double> parts(in.values.begin() + 1, in.values.end());
  if (parts.size() > kMaxPatternParts) parts.resize(kMaxPatternParts);
  double total = 0;
  for (double& part : parts) total += (part = std::max(0.0, part));
  if (total <= 0) return;
  for (double& part : parts) part = part * 100 / total;
  pattern = parts;
}

PathMark HpglInterpreter::dashed(const PathMark& path) const {
  PathMark out = path;
  out.points.clear();
  out.figures.clear();
  double pattern = line_.absolute_length
                       ? line_.pattern_length * kDotsPerMillimetre
                       : line_.pattern_length / 100 * diagonal() * dots_per_plotter_unit();
  int type = std::clamp(std::abs(line_.type), 0, 8);
  const std::vector<double>& parts = line_.patterns[static_cast<std::size_t>(type)];
  auto add = [&](PathPoint p, bool start) {
    if (start) out.figures.push_back({static_cast<std::uint32_t>(out.points.size()), 0, false});
    out.points.push_back(p);
    ++out.figures.back().count;
  };
  for (const PathFigure& figure : path.figures) {
    if (figure.count == 0) continue;
    const PathPoint* p = path.points.data() + figure.first;
    std::uint32_t segments = figure.closed ? figure.count : figure.count - 1;
    if (type == 0 || parts.empty()) {  // dots where the pen stops
      for (std::uint32_t i = 0; i < figure.count; ++i) add(p[i], true);
      continue;
    }
    if (pattern < kShortestPattern) {
      out.figures.push_back({static_cast<std::uint32_t>(out.points.size()), 0, figure.closed});
      for (std::uint32_t i = 0; i < figure.count; ++i) add(p[i], false);
      continue;
    }
    double phase = 0;  // dots into the pattern
    bool open = false;
    for (std::uint32_t i = 0; i < segments; ++i) {
      PathPoint a = p[i];
      PathPoint b = p[(i + 1) % figure.count];
      double length = std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y));
      double period = pattern;
      if (line_.type < 0) {  // adaptive: whole patterns in each segment
        period = length / std::max(1.0, std::round(length / pattern));
        phase = 0;
        open = false;
      }
      if (length <= 0 || period <= 0 || length / period > static_cast<double>(kMaxDashes)) {
        continue;
      }
      auto at = [&](double along) {
        auto t = static_cast<float>(along / length);
        return PathPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
      };
      double along = 0;
      while (along < length) {
        double in_pattern = phase / period * 100;
        double part_start = 0;
        std::size_t part = 0;
        while (part + 1 < parts.size() && part_start + parts[part] <= in_pattern) {
          part_start += parts[part++];
        }
        double left = (part_start + parts[part] - in_pattern) / 100 * period;
        double step = std::max(std::min(left, length - along), 1e-6);
        if (part % 2 == 0 && parts[part] == 0) {  // a dot, as long as the pen is wide
          double half = std::max(1.0, static_cast<double>(path.width)) / 2;
          add(at(std::max(0.0, along - half)), true);
          add(at(std::min(length, along + half)), false);
          open = false;
          step = std::max(step, 1e-3 * period);
        } else if (part % 2 == 0) {
          if (!open) add(at(along), true);
          add(at(std::min(length, along + step)), false);
          open = true;
        } else {
          open = false;
        }
        // Far from the origin a step may be lost in the rounding: the rest of the line is
        // then one dash.
        if (along + step == along) break;
        along += step;
        phase = std::fmod(phase + step, period);
      }
    }
  }
  return out;
}

}  // namespace pclrender
