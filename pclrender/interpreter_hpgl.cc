// PCL's side of HP-GL/2: entering and leaving it, and the picture frame it draws in.
#include "pclrender/command_values.h"
#include "pclrender/interpreter.h"

namespace pclrender {

void Interpreter::hpgl(std::span<const unsigned char> bytes) {
  if (failed_) return;
  if (!in_hpgl_) {  // a plotter file: its plot on a letter page until PS gives its size
    in_hpgl_ = true;
    plot_size(page_.width, page_.height);
  }
  hpgl_.feed(bytes);
}

// A plotter file's page is its plot, all of it printed.
void Interpreter::plot_size(double width, double height) {
  eject(true);
  page_.width = width;
  page_.height = height;
  page_.landscape = width > height;
  page_.printable = {0, 0, width, height};
  HpglFrame frame;
  frame.x = frame.y = 0;
  frame.width = width;
  frame.height = height;
  frame.printable = page_.printable;
  if (plotter_file_) {
    hpgl_.enter(frame, nullptr);
  } else {
    plotter_file_ = true;
    hpgl_.start_plotter_file(frame);
  }
}

bool Interpreter::add_path(PathMark&& path) {
  if (page_.paths.empty()) path_points_ = 0;
  if (page_.paths.size() >= kMaxPathsPerPage ||
      path_points_ + path.points.size() > kMaxPathPointsPerPage || !add_mark()) {
    return false;
  }
  path_points_ += path.points.size();
  page_.paths.push_back(std::move(path));
  return true;
}

// The frame as PCL sets it: by default the logical page's width and the text length's height,
// from the left edge at the top margin.
HpglFrame Interpreter::picture_frame() const {
  HpglFrame frame;
  // The frame stands on the page as the orientation lays it, whatever the print direction.
  const Point anchor = on_sheet(frame_x_, frame_y_, 0);
  frame.x = anchor.x;
  frame.y = anchor.y;
  frame.width = frame_width_ > 0 ? frame_width_ : logical_width_;
  frame.height = frame_height_ > 0 ? frame_height_ : text_length_;
  if (frame.height <= 0) frame.height = logical_length_ - frame_y_;
  frame.plot_width = plot_width_;
  frame.plot_height = plot_height_;
  frame.printable = page_.printable;
  return frame;
}

void Interpreter::hpgl_mode_command(const Command& command) {
  const Parameter& p = command.parameter;
  int value = int_value(p);
  if (p.letter == 'B') {
    end_raster();
    if (value == 1) {
      const Point cursor = on_sheet(x_, y_);
      HpglPoint pen{cursor.x, cursor.y};
      hpgl_.enter(picture_frame(), &pen);
    } else {
      hpgl_.enter(picture_frame(), nullptr);
    }
    in_hpgl_ = true;
    return;
  }
  if (!in_hpgl_) return;
  HpglPoint pen = hpgl_.leave();
  in_hpgl_ = false;
  if (value == 1) {
    const Point cursor =
        turned({pen.x - logical_offset_ - registration_x(), pen.y - registration_y()}, direction_);
    x_ = std::clamp(cursor.x, 0.0, logical_width_);
    y_ = std::clamp(cursor.y, 0.0, logical_length_);
  }
}

// ESC *c#X, #Y (decipoints), #K, #L (inches) and 0T: the picture frame, its plot size and its
// anchor at the cursor. HP-GL/2 takes a new frame when next entered: its P1 and P2 and window
// default to it, and the rest of its state stays.
bool Interpreter::picture_frame_command(const Command& command) {
  const Parameter& p = command.parameter;
  double v = std::max(0.0, clamped(p));
  switch (p.letter) {
    case 'X':
      frame_width_ = v * kDotsPerDecipoint;
      plot_width_ = plot_height_ = 0;
      break;
    case 'Y':
      frame_height_ = v * kDotsPerDecipoint;
      plot_width_ = plot_height_ = 0;
      break;
    case 'K':
      plot_width_ = v * kDotsPerInch;
      break;
    case 'L':
      plot_height_ = v * kDotsPerInch;
      break;
    case 'T': {
      if (int_value(p) != 0) return true;
      // Kept on the upright page, where the frame stands.
      const Point anchor = upright({x_, y_}, direction_);
      frame_x_ = anchor.x;
      frame_y_ = anchor.y;
      break;
    }
    default:
      return false;
  }
  return true;
}

}  // namespace pclrender
