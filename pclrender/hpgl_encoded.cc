/*
 * Decodes a byte stream into pen selections, moves and draws. feed() builds a number digit by
 * digit and passes it to number(), which uses wants_ to tell whether it is an x, a y, a pen or a
 * count of fraction bits. This state lives between calls, so a number or a pair may be split
 * across them. start() must come before each new polyline.
 */
#include "pclrender/hpgl_encoded.h"

#include <algorithm>
#include <cmath>

namespace pclrender {

void EncodedPolyline::start() {
  seven_bit_ = false;
  fraction_bits_ = 0;
  pen_up_next_ = false;
  absolute_next_ = false;
  wants_ = Wants::x;
  value_ = 0;
  digits_ = 0;
  garbage_ = 0;
}

void EncodedPolyline::number(double value, std::vector<EncodedStep>& steps) {
  switch (wants_) {
    case Wants::pen:
      steps.push_back({EncodedStep::Kind::pen, false, value, 0});
      wants_ = after_flag_;
      return;
    case Wants::fraction:
      // Negative fraction bits multiply, as the printer takes them.
      fraction_bits_ =
          static_cast<int>(std::clamp(value, -double{kMaxFractionBits}, double{kMaxFractionBits}));
      wants_ = after_flag_;
      return;
    case Wants::x:
      // Scaled on arrival, so a fraction flag between x and y changes y alone.
      x_ = std::ldexp(value, -fraction_bits_);
      wants_ = Wants::y;
      return;
    case Wants::y: {
      EncodedStep step;
      step.kind = pen_up_next_ ? EncodedStep::Kind::move : EncodedStep::Kind::draw;
      step.absolute = absolute_next_;
      step.x = x_;
      step.y = std::ldexp(value, -fraction_bits_);
      steps.push_back(step);
      // Both flags hold for one point; the 7-bit mode and fraction bits last until start().
      pen_up_next_ = false;
      absolute_next_ = false;
      wants_ = Wants::x;
      return;
    }
  }
}

void EncodedPolyline::feed(std::span<const unsigned char> bytes, std::vector<EncodedStep>& steps) {
  for (unsigned char c : bytes) {
    int digit = -1;
    bool last = false;
    if (seven_bit_) {
      if (c >= 63 && c <= 94) digit = c - 63;
      if (c >= 95 && c <= 126) digit = c - 95, last = true;
    } else {
      if (c >= 63 && c <= 126) digit = c - 63;
      if (c >= 191 && c <= 254) digit = c - 191, last = true;
    }
    if (digit < 0) {
      if (digits_ > 0) {  // a flag inside a number: the number is broken
        garbage_ += static_cast<std::size_t>(digits_);
        value_ = 0;
        digits_ = 0;
      }
      // A flag that interrupts another flag's number keeps the coordinate first interrupted, so x
      // and y stay in step.
      Wants resume = wants_ == Wants::pen || wants_ == Wants::fraction ? after_flag_ : wants_;
      switch (c) {
        case ':':
          after_flag_ = resume;
          wants_ = Wants::pen;
          break;
        case '>':
          after_flag_ = resume;
          wants_ = Wants::fraction;
          break;
        case '<':
          pen_up_next_ = true;
          break;
        case '=':
          absolute_next_ = true;
          break;
        case '7':
          seven_bit_ = true;
          break;
        case ' ':
        case '\r':
        case '\n':
        case '\t':
          break;
        default:
          ++garbage_;
      }
      continue;
    }
    int shift = (seven_bit_ ? 5 : 6) * digits_;
    // Eight digits of 6 bits fill 48 bits, well inside the integer. Later digits are dropped but
    // still counted.
    if (digits_ < kMaxDigits) value_ += static_cast<std::int64_t>(digit) << shift;
    ++digits_;
    if (!last) continue;
    // Digits 48 and 31 make 48 + 31 * 64 = 2032; the low bit is clear, so the number is +1016. A
    // value of 3 gives -1.
    std::int64_t magnitude = value_ >> 1;
    double value = static_cast<double>((value_ & 1) ? -magnitude : magnitude);
    value_ = 0;
    digits_ = 0;
    number(value, steps);
  }
}

}  // namespace pclrender
