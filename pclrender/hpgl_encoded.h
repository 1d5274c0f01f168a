#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pclrender {

// What PE's bytes say, step by step.
struct EncodedStep {
  enum class Kind { move, draw, pen };
  Kind kind = Kind::draw;
  bool absolute = false;
  double x = 0;  // in the current units; the pen's number for Kind::pen
  double y = 0;
};

// Decodes PE's encoded polyline: numbers in base 64 (or base 32 after the 7-bit flag), the least
// significant digit first, the sign in the lowest bit; flags for a pen, a move, absolute points
// and fractional bits (negative ones multiply). Fed in pieces; a number cut at the end of PE is
// dropped.
class EncodedPolyline {
 public:
  static constexpr int kMaxFractionBits = 26;
  static constexpr int kMaxDigits = 8;

  void start();
  void feed(std::span<const unsigned char> bytes, std::vector<EncodedStep>& steps);
  // Bytes that meant nothing, passed over.
  std::size_t garbage() const { return garbage_; }

 private:
  enum class Wants { x, y, pen, fraction };

  void number(double value, std::vector<EncodedStep>& steps);

  bool seven_bit_ = false;
  int fraction_bits_ = 0;
  bool pen_up_next_ = false;
  bool absolute_next_ = false;
  Wants wants_ = Wants::x;
  Wants after_flag_ = Wants::x;  // what a flag's number interrupts
  double x_ = 0;
  std::int64_t value_ = 0;
  int digits_ = 0;
  std::size_t garbage_ = 0;
};

}  // namespace pclrender
