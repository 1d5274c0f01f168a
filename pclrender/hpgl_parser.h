#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace pclrender {

// How the bytes after a mnemonic are read.
enum class HpglSyntax {
  numbers,     // values separated by commas or spaces, up to ";" or the next mnemonic
  label,       // text up to the label terminator (LB)
  encoded,     // PE's base-64 and base-32 bytes up to ";"
  terminator,  // one character, then values (DT)
  symbol,      // one character (SM)
  comment,     // a quoted string (CO)
};

// One instruction, or a piece of a long one: a polyline of thousands of points comes in pieces
// of at most kMaxValues values, each but the last with `more` set.
struct HpglInstruction {
  std::array<char, 2> name{};  // upper case
  std::span<const double> values;
  std::span<const unsigned char> text;  // LB's text, PE's bytes, DT's or SM's character
  bool first = true;                    // the first piece of the instruction
  bool more = false;
  bool ended = true;  // a label met its terminator
};

class HpglEvents {
 public:
  virtual ~HpglEvents() = default;
  virtual HpglSyntax syntax(std::array<char, 2> name) const = 0;
  virtual unsigned char label_terminator() const = 0;
  virtual void instruction(const HpglInstruction& instruction) = 0;
  virtual void passed_over(const char* what, std::size_t bytes) = 0;
};

// The HP-GL/2 syntax, fed in pieces of any size. Memory is bounded: a value keeps at most
// kMaxNumberCharacters characters, an instruction is handed on kMaxValues values at a time and
// a label kMaxText bytes at a time.
class HpglParser {
 public:
  static constexpr std::size_t kMaxValues = 256;
  static constexpr std::size_t kMaxText = 256;
  static constexpr std::size_t kMaxNumberCharacters = 32;
  static constexpr double kLargestValue = 1073741823;  // 2^30 - 1

  explicit HpglParser(HpglEvents& events) : events_(events) {}

  void feed(std::span<const unsigned char> bytes);
  // The instruction under way is finished as it stands: HP-GL/2 is left, or the job ends.
  void finish();

 private:
  enum class State { between, mnemonic, values, text, character, comment };

  void start(char first, char second);
  void end_number();
  void emit(bool more);
  void emit_text(bool more, bool ended);

  HpglEvents& events_;
  State state_ = State::between;
  char first_letter_ = 0;
  HpglSyntax syntax_ = HpglSyntax::numbers;
  HpglInstruction current_;
  std::vector<double> values_;
  std::string number_;
  std::vector<unsigned char> text_;
  bool in_quote_ = false;
};

}  // namespace pclrender
