#pragma once

#include <cstddef>
#include <vector>

#include "pclrender/page.h"

namespace pclrender {

// A sheet drawn at one bit a pixel, as a LaserJet prints it: rows from the top, the first pixel
// in a byte's high bit, 1 for ink. Pixels fall where cairo puts them with anti-aliasing off: a
// box covers the pixels whose centres it holds, a picture's pixel is its nearest sample, and a
// shade is the dots that halftone() makes of it.
class OneBitPage {
 public:
  OneBitPage(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  std::size_t stride() const { return stride_; }
  const unsigned char* row(int y) const {
    return bits_.data() + stride_ * static_cast<std::size_t>(y);
  }
  unsigned char* row(int y) { return bits_.data() + stride_ * static_cast<std::size_t>(y); }
  bool ink(int x, int y) const { return (row(y)[x >> 3] >> (7 - (x & 7)) & 1) != 0; }

  // Device pixels that drawing may touch from here on: the sheet's printable area.
  void clip_to(double x, double y, double width, double height);
  // A box in device pixels, filled opaquely with `ink` from 0 (paper) to 255 (black).
  void fill(double x, double y, double width, double height, int ink);
  // A picture with its top left corner at x, y, each of its pixels `scale` device pixels square.
  // False, with nothing drawn, where its samples would not fall as cairo's do beyond doubt: then
  // cairo draws it.
  bool draw_bitmap(const Bitmap& bitmap, double x, double y, double scale);
  // Ink where the A8 rows of a band beginning at row `top` hold any: text drawn by cairo last.
  void add_ink(const unsigned char* band, std::size_t band_stride, int top, int rows);
  // The same with each shade between none and full as halftone() dots it: a whole sheet drawn by
  // cairo, band by band.
  void add_dithered_ink(const unsigned char* band, std::size_t band_stride, int top, int rows);

 private:
  struct Span {
    int begin;
    int end;
  };
  Span columns(double x0, double x1) const;
  Span rows(double y0, double y1) const;

  int width_;
  int height_;
  std::size_t stride_;
  Span clip_x_;
  Span clip_y_;
  std::vector<unsigned char> bits_;
};

// The ink of a rule's shade as cairo puts it into an A8 image, from 0 to 255.
int ink_level(float black);

}  // namespace pclrender
