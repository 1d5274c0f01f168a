#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace pclrender {

// One value field of an escape sequence and the letter that ends it. In ESC &l1o2E the command
// ESC &l has two: {1, 'O'} and {2, 'E'}; letters are given in upper case.
struct Parameter {
  double value = 0;
  bool has_value = false;  // digits were given (ESC &d@ has none)
  bool has_sign = false;   // "+" or "-" was given: a relative move
  char letter = 0;
};

// A parameterized escape sequence: ESC, the parameterized character ("&", "(", ")", "*", "%"
// ...), the group character ("a", "l", "s" ... or 0 where there is none) and one parameter.
struct Command {
  char parameterized = 0;
  char group = 0;
  Parameter parameter;
};

// What the parser finds in a print stream, in order.
class ParserEvents {
 public:
  virtual ~ParserEvents() = default;
  // Bytes outside escape sequences: characters and control codes.
  virtual void text(std::span<const unsigned char> bytes) = 0;
  // A two-character escape sequence such as ESC E or ESC =.
  virtual void two_character(char c) = 0;
  // A parameterized command; `data` holds the bytes that it announces (see carries_data).
  virtual void command(const Command& command, std::span<const unsigned char> data) = 0;
  // Bytes that the parser passed over: PJL, a broken sequence. `what` names them.
  virtual void skipped(const char* what, std::size_t bytes) = 0;
  // HP-GL/2 between ESC %#B and ESC %#A, up to each escape sequence in it.
  virtual void hpgl(std::span<const unsigned char> bytes) { skipped("HP-GL/2", bytes.size()); }
};

// The general PCL escape-sequence syntax, fed in pieces of any size. A job that begins with
// HP-GL/2's IN, BP or DF instead is a plotter file: it is read as HP-GL/2 from its first byte.
// After PJL's ENTER LANGUAGE names a language other than PCL (PCL XL, PostScript), everything up to
// the next universal exit (ESC %-12345X) is passed over. Memory is bounded: a value field keeps at
// most kMaxValueCharacters, and a command is given at most kMaxDataBytes of data (the largest count
// that PCL allows); the bytes of a larger count are passed over.
class PclParser {
 public:
  static constexpr std::size_t kMaxValueCharacters = 24;
  static constexpr std::size_t kMaxDataBytes = 32767;

  explicit PclParser(ParserEvents& events) : events_(events) {}

  void feed(std::span<const unsigned char> bytes);
  // The end of the job: a sequence or data cut short there is reported as skipped.
  void finish();

 private:
  enum class State { text, escape, parameterized, value, data, hpgl, pjl, other_language };

  void begin_value();
  void end_parameter(char letter, bool terminator);
  void abandon_sequence();
  Parameter current_parameter(char letter) const;
  std::size_t take_pjl(std::span<const unsigned char> bytes);
  std::size_t take_other_language(std::span<const unsigned char> bytes);
  void look_for_plotter_file(std::span<const unsigned char> bytes);

  ParserEvents& events_;
  State state_ = State::text;
  bool in_hpgl_ = false;
  bool started_ = false;  // the job's first bytes were seen
  Command command_;
  std::string value_;
  std::size_t sequence_bytes_ = 0;
  std::vector<unsigned char> data_;
  std::size_t data_wanted_ = 0;
  std::size_t data_dropped_ = 0;  // bytes beyond kMaxDataBytes still to pass over
  bool continue_after_data_ = false;
  std::string pjl_line_;          // the PJL line so far, to see what language it enters
  std::size_t exit_matched_ = 0;  // bytes of the universal exit seen in another language
};

}  // namespace pclrender
