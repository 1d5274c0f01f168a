// The interpreter's raster graphics and rectangular area fills.
#include <algorithm>
#include <cmath>

#include "pclrender/command_values.h"
#include "pclrender/interpreter.h"
#include "pclrender/raster_compression.h"

namespace pclrender {
namespace {

// Once a raster block holds this many rows, room is made for all that it may take: the rows left
// of the raster height (0 when it has none), or those down to the foot of the page. Rows then
// append in place, and a block of a few rows takes no more than it holds.
constexpr int kRowsBeforeRoom = 16;
std::size_t rows_to_come(double dots_to_foot, double dots_per_row, int rows_of_height) {
  auto to_foot = static_cast<std::size_t>(std::max(0.0, dots_to_foot / dots_per_row) + 1);
  if (rows_of_height <= 0) return to_foot;
  return std::min(to_foot, static_cast<std::size_t>(rows_of_height));
}

}  // namespace

void Interpreter::start_raster(bool at_cursor) {
  if (raster_active_) return;
  raster_active_ = true;
  on_first_line_ = false;
  // Raster graphics start on a whole dot (on a half dot at 600 dots per inch).
  double grid = std::min(1.0, kDotsPerInch / resolution_);
  // Along the sheet's width in portrait, the block turns with the rest only upside down.
  int turns = direction_ + (landscape_ ? 1 : 0);
  raster_turns_ = presentation_ == 0 ? direction_ : ((turns & 2) + (landscape_ ? 3 : 0)) % 4;
  // The rows run down the block's own axes: a turned block counts from the cursor in them.
  Point at = turned(upright({x_, y_}, direction_), raster_turns_);
  raster_x_ = at.x;
  raster_left_ = at_cursor ? std::ceil(at.x / grid - 0.5) * grid : 0;
  raster_y_ = std::ceil(at.y / grid - 0.5) * grid;
  raster_rows_ = 0;
  seed_rows_.clear();
  plane_ = 0;
}

// A vertical move inside raster graphics: the next row goes where the cursor is now.
void Interpreter::raster_moved() {
  if (!raster_active_) return;
  end_raster_block();
  Point at = turned(upright({x_, y_}, direction_), raster_turns_);
  raster_x_ = at.x;
  raster_y_ = at.y;
}

// The cursor where the raster's next row goes.
void Interpreter::cursor_to_raster() {
  Point at = turned(upright({raster_x_, raster_y_}, raster_turns_), direction_);
  if (raster_turns_ != direction_) x_ = at.x;
  y_ = at.y;
}

double Interpreter::raster_frame_width() const {
  return raster_turns_ % 2 == 1 ? upright_length_ : upright_width_;
}

double Interpreter::raster_frame_length() const {
  return raster_turns_ % 2 == 1 ? upright_width_ : upright_length_;
}

// One plane of a raster row (ESC *b#V), or its last (ESC *b#W). Each plane has a seed row of
// its own; a row of several planes is drawn black wherever any of them has ink.
void Interpreter::raster_plane(std::span<const unsigned char> data, bool last) {
  if (!raster_active_) start_raster(false);
  if (plane_ < kMaxPlanes) {
    if (seed_rows_.size() <= plane_) seed_rows_.resize(plane_ + 1);
    std::vector<unsigned char>& seed = seed_rows_[plane_];
    if (!decode_raster_row(compression_, data, seed)) {
      note("raster compression method " + std::to_string(compression_));
      seed.clear();
    }
    if (plane_ == 0 && last) {  // a row of one plane is its seed row
      raster_row(seed);
      return;
    }
    if (plane_ == 0) {
      row_.assign(seed.begin(), seed.end());
    } else {
      if (row_.size() < seed.size()) row_.resize(seed.size(), 0);
      for (std::size_t i = 0; i < seed.size(); ++i) row_[i] |= seed[i];
    }
  } else {
    note("raster planes beyond the eighth of a row");
  }
  if (!last) {
    ++plane_;
    return;
  }
  if (plane_ > 0) note("raster rows of several planes, drawn in black");
  plane_ = 0;
  raster_row(row_);
}

void Interpreter::end_raster_block() {
  if (!block_) return;
  if (block_->bits.capacity() / 2 > block_->bits.size()) block_->bits.shrink_to_fit();
  if (block_->height > 0 && add_image()) {
    page_.images.push_back(
        {block_x_, block_y_, kDotsPerInch / resolution_, std::move(block_), raster_turns_});
  }
  block_.reset();
}

void Interpreter::end_raster() {
  if (!raster_active_) return;
  end_raster_block();
  raster_active_ = false;
  cursor_to_raster();
}

// Rows skipped by ESC *b#Y. A gap of up to an inch stays inside the picture as blank rows, so
// that a driver's text page is one picture, not one a line; a larger one ends the picture.
void Interpreter::skip_raster_rows(int rows) {
  if (!block_) return;
  std::size_t bytes = static_cast<std::size_t>(rows) * static_cast<std::size_t>(block_->stride);
  bool fits = rows <= resolution_ && raster_bytes_ + bytes <= kMaxRasterBytesPerPage &&
              raster_y_ + rows * kDotsPerInch / resolution_ < raster_frame_length();
  if (!fits) {
    end_raster_block();
    return;
  }
  block_->bits.resize(block_->bits.size() + bytes, 0);
  block_->height += rows;
  raster_bytes_ += bytes;
}

// A row wider than the block's: the block is widened in place, at least doubled so that rows
// that keep growing cost no more than their bytes; past the limit of a sheet a new block starts.
void Interpreter::widen_block(int width) {
  int stride = (width + 7) / 8;
  auto rows = static_cast<std::size_t>(block_->height);
  std::size_t added = rows * static_cast<std::size_t>(stride - block_->stride);
  if (raster_bytes_ + added > kMaxRasterBytesPerPage) {
    end_raster_block();
    return;
  }
  std::vector<unsigned char> bits(rows * static_cast<std::size_t>(stride), 0);
  for (std::size_t row = 0; row < rows; ++row) {
    std::copy_n(block_->bits.begin() + static_cast<std::ptrdiff_t>(row * block_->stride),
                block_->stride, bits.begin() + static_cast<std::ptrdiff_t>(row * stride));
  }
  block_->bits = std::move(bits);
  block_->width = width;
  block_->stride = stride;
  raster_bytes_ += added;
}

void Interpreter::raster_row(std::span<const unsigned char> row) {
  double scale = kDotsPerInch / resolution_;
  bool beyond_height = raster_height_ > 0 && raster_rows_ >= raster_height_;
  bool below_page = raster_y_ >= raster_frame_length();
  ++raster_rows_;
  if (beyond_height || below_page) {
    raster_y_ += scale;
    return;
  }
  // Pixels that fit between the raster's left edge and the logical page's right edge.
  int fit = static_cast<int>((raster_frame_width() - raster_left_) / scale);
  int width = raster_width_ > 0 ? std::min(raster_width_, fit)
                                : std::min<int>(static_cast<int>(row.size()) * 8, fit);
  width = std::max(width, 0);
  int stride = (width + 7) / 8;
  if (block_ && block_->stride < stride)
    widen_block(std::min(std::max(width, 2 * block_->width), fit));
  if (!block_) {
    if (stride == 0) {
      raster_y_ += scale;
      return;
    }
    block_ = std::make_shared<Bitmap>();
    block_->width = width;
    block_->stride = stride;
    Point corner = on_sheet(raster_left_, raster_y_, raster_turns_);
    block_x_ = corner.x;
    block_y_ = corner.y;
  }
  if (raster_bytes_ + static_cast<std::size_t>(block_->stride) > kMaxRasterBytesPerPage) {
    note("raster rows beyond the limit of one sheet");
    raster_y_ += scale;
    return;
  }
  std::size_t at = block_->bits.size();
  if (block_->height == kRowsBeforeRoom) {
    std::size_t rows = rows_to_come(raster_frame_length() - raster_y_, scale,
                                    raster_height_ > 0 ? raster_height_ - raster_rows_ + 1 : 0);
    block_->bits.reserve(at + rows * static_cast<std::size_t>(block_->stride));
  }
  auto row_bytes = static_cast<std::size_t>(block_->stride);
  block_->bits.resize(at + row_bytes);
  unsigned char* bits = block_->bits.data() + at;
  std::copy_n(row.data(), std::min(row.size(), row_bytes), bits);
  if (block_->width % 8 != 0) {  // pixels past the raster width are not drawn
    bits[row_bytes - 1] &= static_cast<unsigned char>(0xFF << (8 - block_->width % 8));
  }
  raster_bytes_ += static_cast<std::size_t>(block_->stride);
  ++block_->height;
  raster_y_ += scale;
  cursor_to_raster();
}

void Interpreter::raster_command(const Command& command, std::span<const unsigned char> data) {
  const Parameter& p = command.parameter;
  int v = int_value(p);
  if (command.group == 't' && p.letter == 'R') {
    if (raster_active_) return;
    // The nearest resolution the printer has.
    constexpr int kResolutions[] = {75, 100, 150, 200, 300, 600};
    resolution_ = kResolutions[0];
    for (int r : kResolutions) {
      if (std::abs(v - r) < std::abs(v - resolution_)) resolution_ = r;
    }
    return;
  }
  if (command.group == 'r') {
    switch (p.letter) {
      case 'A':
        start_raster(v == 1);
        return;
      case 'B':
      case 'C':
        end_raster();
        return;
      case 'S':
        if (!raster_active_) raster_width_ = std::max(v, 0);
        return;
      case 'T':
        if (!raster_active_) raster_height_ = std::max(v, 0);
        return;
      case 'F':
        if (!raster_active_ && (v == 0 || v == 3)) presentation_ = v;
        return;
      default:
        note_command(command);
        return;
    }
  }
  if (command.group == 'b') {
    switch (p.letter) {
      case 'W':
        raster_plane(data, true);
        return;
      case 'V':
        raster_plane(data, false);
        return;
      case 'M':
        compression_ = v;
        return;
      case 'Y':
        if (!raster_active_) start_raster(false);
        skip_raster_rows(std::max(v, 0));
        raster_y_ += std::max(v, 0) * kDotsPerInch / resolution_;
        cursor_to_raster();
        seed_rows_.clear();
        plane_ = 0;
        return;
      default:
        note_command(command);
        return;
    }
  }
  if (command.group == 'p') {
    double dots = clamped(p) * kDotsPerInch / units_per_inch_;
    if (p.letter == 'X' || p.letter == 'Y') on_first_line_ = false;
    if (p.letter == 'X') {
      x_ = std::clamp(p.has_sign ? x_ + dots : dots, 0.0, logical_width_);
    } else if (p.letter == 'Y') {
      if (raster_active_) cursor_to_raster();
      y_ = std::clamp(p.has_sign ? y_ + dots : top_margin_ + dots, 0.0, logical_length_);
      raster_moved();
    } else {
      note_command(command);
    }
    return;
  }
  if (command.group == 'c' && picture_frame_command(command)) return;
  if (command.group == 'c' && p.letter != 'W') {
    rectangle_command(command);
    return;
  }
  note_command(command, data.size());
}

void Interpreter::rectangle_command(const Command& command) {
  const Parameter& p = command.parameter;
  double v = std::max(0.0, clamped(p));
  switch (p.letter) {
    case 'A':
      rectangle_width_ = v * kDotsPerInch / units_per_inch_;
      return;
    case 'B':
      rectangle_height_ = v * kDotsPerInch / units_per_inch_;
      return;
    case 'H':
      rectangle_width_ = v * kDotsPerDecipoint;
      return;
    case 'V':
      rectangle_height_ = v * kDotsPerDecipoint;
      return;
    case 'G':
      shade_ = v;
      return;
    case 'D':
      font_id_ = int_value(p);
      return;
    case 'E':
      character_code_ = int_value(p);
      return;
    case 'P': {
      int pattern = int_value(p);
      float black = pattern == 0   ? 1.0f
                    : pattern == 1 ? 0.0f
                    : pattern == 2 ? static_cast<float>(std::min(shade_, 100.0) / 100)
                                   : 0.5f;
      if (pattern > 2) note("fill pattern drawn as grey");
      double width = std::min(rectangle_width_, logical_width_ - x_);
      double height = std::min(rectangle_height_, logical_length_ - y_);
      if (width > 0 && height > 0 && add_mark()) {
        page_.rules.push_back(rule_on_sheet(x_, y_, width, height, black));
      }
      return;
    }
    default:
      note_command(command);
  }
}

}  // namespace pclrender
