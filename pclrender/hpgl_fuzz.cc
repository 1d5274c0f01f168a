// HP-GL/2's instructions through its parser and interpreter, each path checked for points that
// its figures do not hold and for numbers that are not numbers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pclrender/hpgl_interpreter.h"

namespace {

class CheckingCanvas : public pclrender::HpglCanvas {
 public:
  bool add_path(pclrender::PathMark&& path) override {
    for (const pclrender::PathFigure& figure : path.figures) {
      if (std::size_t{figure.first} + figure.count > path.points.size()) std::abort();
    }
    for (const pclrender::PathPoint& p : path.points) {
      if (std::isnan(p.x) || std::isnan(p.y)) std::abort();
    }
    points_ += path.points.size();
    return points_ < kMaxPoints;
  }
  void note(const std::string&, long) override {}
  void plot_size(double width, double height) override {
    if (!(width > 0 && height > 0 && width < 1e6 && height < 1e6)) std::abort();
  }

 private:
  static constexpr std::size_t kMaxPoints = 4'000'000;
  std::size_t points_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckingCanvas canvas;
  pclrender::HpglInterpreter interpreter(canvas);
  // In two pieces, so that instructions broken across reads are covered.
  std::size_t half = size / 2;
  interpreter.feed({data, half});
  interpreter.feed({data + half, size - half});
  interpreter.leave();
  return 0;
}
