/*
 * Splits a print stream into text, HP-GL/2, two-character sequences and parameterized commands,
 * and reports them to ParserEvents in stream order. The work is a state machine whose progress is
 * kept in members, so a sequence, a PJL line or a block of data may be cut between two calls of
 * feed. When a parameter ends, its command is either reported at once or held until its data has
 * come, and the next state is chosen. in_hpgl_ outlasts the sequences inside HP-GL/2 and tells
 * where plain bytes go after them. finish reports what was cut short and makes the parser ready
 * for another job.
 */
#include "pclrender/pcl_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "pclrender/data_commands.h"
#include "printerfacts/pjl_language.h"

namespace pclrender {
namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr std::string_view kUniversalExit = "\x1b%-12345X";
// Bounds pjl_line_: the rest of a longer line is not kept, though it still counts as skipped.
constexpr std::size_t kMaxPjlLine = 256;
constexpr const char* kOtherLanguage = "a printer language other than PCL 5";

enum class Entered { none, pcl, other };

// The language a PJL line enters: "@PJL ENTER LANGUAGE = PCLXL" another, "... = PCL" this one.
Entered entered_language(const std::string& line) {
  std::optional<std::string> language = printerfacts::entered_language(line);
  if (!language) return Entered::none;
  return *language == "PCL" ? Entered::pcl : Entered::other;
}

// The first byte after the escape decides the kind of sequence: 21h to 2Fh opens a parameterized
// one, 30h to 7Eh completes a two-character one.
bool is_parameterized_character(unsigned char c) { return c >= 0x21 && c <= 0x2F; }
bool is_two_character_final(unsigned char c) { return c >= 0x30 && c <= 0x7E; }
bool is_group_character(unsigned char c) { return c >= 0x60 && c <= 0x7E; }
// An upper case letter (or another byte from 40h to 5Eh) ends the whole sequence; a lower case one
// ends only its parameter.
bool is_terminator(unsigned char c) { return c >= 0x40 && c <= 0x5E; }
// The same range as a group character, so only the position tells them apart: in ESC &l1o2E the l
// is the group and the o ends a parameter.
bool is_parameter_letter(unsigned char c) { return c >= 0x60 && c <= 0x7E; }
// Digits of an integer that a double holds exactly.
constexpr std::size_t kExactDigits = 15;

bool is_value_character(unsigned char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ' ';
}

}  // namespace

void PclParser::begin_value() {
  value_.clear();
  state_ = State::value;
}

// Reads value_ without changing it. A field with no digits, as in ESC &d@, gives has_value false
// and the value 0.
Parameter PclParser::current_parameter(char letter) const {
  Parameter parameter;
  parameter.letter = letter;
  const char* text = value_.c_str();
  while (*text == ' ') ++text;
  parameter.has_sign = *text == '+' || *text == '-';
  // Most values are a few digits: those are read here, the rest by strtod.
  const char* digits = text + (parameter.has_sign ? 1 : 0);
  std::size_t length = value_.size() - static_cast<std::size_t>(digits - value_.c_str());
  // A decimal point or a blank after the digits fails this test and goes to strtod, which stops at
  // the blank: " 12 " gives 12.
  if (length > 0 && length <= kExactDigits &&
      std::all_of(digits, digits + length, [](char c) { return c >= '0' && c <= '9'; })) {
    double value = 0;
    for (std::size_t i = 0; i < length; ++i) value = value * 10 + (digits[i] - '0');
    parameter.has_value = true;
    parameter.value = *text == '-' ? -value : value;
    return parameter;
  }
  parameter.has_value = std::strpbrk(text, "0123456789") != nullptr;
  if (parameter.has_value) {
    parameter.value = std::strtod(text, nullptr);
    if (!std::isfinite(parameter.value)) parameter.value = 0;
  }
  return parameter;
}

// Ends one parameter at its letter; a command that carries data is followed by the number of
// data bytes that its value gives.
void PclParser::end_parameter(char letter, bool terminator) {
  // command_ keeps its parameterized and group characters after this, so each later parameter of a
  // combined sequence is reported with them.
  command_.parameter = current_parameter(letter);
  if (carries_data(command_.parameterized, command_.group, letter)) {
    // A fraction is cut off, and a count that is absent, zero or negative means no data: the
    // command is then reported at once with an empty span.
    double count = command_.parameter.has_value ? std::floor(command_.parameter.value) : 0;
    if (count > 0) {
      // A count of 40000 gives 32767 bytes to keep and 7233 to pass over.
      double kept = std::min(count, static_cast<double>(kMaxDataBytes));
      data_wanted_ = static_cast<std::size_t>(kept);
      // A value field can hold 24 digits, more than a size_t may take, so the count is compared as
      // a double before it is converted.
      data_dropped_ = count > 1e9 ? 1000000000 : static_cast<std::size_t>(count) - data_wanted_;
      data_.clear();
      data_.reserve(data_wanted_);
      // The command is not reported yet: State::data does that when the bytes are there, then goes
      // on with the next parameter unless this letter ended the sequence.
      continue_after_data_ = !terminator;
      state_ = State::data;
      return;
    }
  }
  events_.command(command_, {});
  if (terminator) {
    // Modes change only at the end of a sequence. HP-GL/2 is entered by B and left by A, and a
    // universal exit leaves it too and always goes on in PJL.
    bool enters_hpgl = command_.parameterized == '%' && command_.group == 0 && letter == 'B';
    bool leaves_hpgl = command_.parameterized == '%' && command_.group == 0 && letter == 'A';
    bool universal_exit = command_.parameterized == '%' && letter == 'X';
    if (enters_hpgl) in_hpgl_ = true;
    if (leaves_hpgl || universal_exit) in_hpgl_ = false;
    // take_pjl must start with an empty line, or it could not tell that the first byte after the
    // exit is no PJL command.
    if (universal_exit) pjl_line_.clear();
    state_ = universal_exit ? State::pjl : in_hpgl_ ? State::hpgl : State::text;
  } else {
    begin_value();
  }
}

// The byte that broke the sequence is neither counted nor taken, so the caller's loop meets it
// again in the state set here. The count runs from the escape: ESC &a1 followed by a line feed
// reports 4 bytes.
void PclParser::abandon_sequence() {
  events_.skipped("broken escape sequence", sequence_bytes_);
  state_ = in_hpgl_ ? State::hpgl : State::text;
}

// PJL up to an escape or a line that enters a language, line by line; the bytes taken.
std::size_t PclParser::take_pjl(std::span<const unsigned char> bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && bytes[i] != kEscape) {
    unsigned char c = bytes[i];
    // A line that is no PJL command ends PJL: the printer prints it in PCL, as its default.
    if (c != '@' && c != ' ' && c != '\t' && c != '\r' && c != '\n' &&
        pjl_line_.find_first_not_of(" \t\r") == std::string::npos) {
      pjl_line_.clear();
      // This byte is left for feed to read as text, but blank lines before it have been taken as
      // PJL.
      state_ = State::text;
      break;
    }
    ++i;
    if (c != '\n') {
      if (pjl_line_.size() < kMaxPjlLine) pjl_line_.push_back(static_cast<char>(c));
      continue;
    }
    Entered entered = entered_language(pjl_line_);
    pjl_line_.clear();
    if (entered == Entered::other) {
      state_ = State::other_language;
      exit_matched_ = 0;
      break;
    }
    // PCL begins right after the line, whether or not with an escape.
    if (entered == Entered::pcl) {
      state_ = State::text;
      break;
    }
  }
  // Reported once per call, so PJL that is cut between feeds comes as several events.
  if (i > 0) events_.skipped("PJL", i);
  return i;
}

// Another language's bytes up to the universal exit, which is then taken as a command.
std::size_t PclParser::take_other_language(std::span<const unsigned char> bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (exit_matched_ == 0) {
      // With no match under way, only an escape can start one, so everything before it is jumped
      // over.
      const void* found = std::memchr(bytes.data() + i, kEscape, bytes.size() - i);
      if (!found) {
        i = bytes.size();
        break;
      }
      i = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes.data());
    }
    unsigned char c = bytes[i++];
    if (c == static_cast<unsigned char>(kUniversalExit[exit_matched_])) {
      if (++exit_matched_ == kUniversalExit.size()) break;
    } else {
      // The exit has its only escape at the front, so after a mismatch a new match can begin only
      // at this byte: ESC ESC %-12345X is still found.
      exit_matched_ = c == kEscape ? 1 : 0;
    }
  }
  std::size_t passed = i;
  if (exit_matched_ == kUniversalExit.size()) {
    // The 9 bytes of the exit are not counted as skipped. If some of them came in an earlier call,
    // fewer than 9 may have been taken here, and min keeps the unsigned count from wrapping.
    passed -= std::min(passed, kUniversalExit.size());
    exit_matched_ = 0;
    pjl_line_.clear();
    Command exit;
    exit.parameterized = '%';
    // The same parameter that ESC %-12345X gives when it is read as an ordinary command.
    exit.parameter = {-12345, true, true, 'X'};
    if (passed > 0) events_.skipped(kOtherLanguage, passed);
    events_.command(exit, {});
    state_ = State::pjl;
    return i;
  }
  if (passed > 0) events_.skipped(kOtherLanguage, passed);
  return i;
}

// IN;, BP; or DF; (or with values) at the start, after blanks, is how plotter files begin.
void PclParser::look_for_plotter_file(std::span<const unsigned char> bytes) {
  started_ = true;
  std::size_t i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
  if (bytes.size() - i < 3) return;
  std::string_view start(reinterpret_cast<const char*>(bytes.data() + i), 2);
  unsigned char next = bytes[i + 2];
  bool mnemonic = start == "IN" || start == "BP" || start == "DF";
  // The third byte keeps a text that begins with a word such as INVOICE from being taken for a
  // plotter file.
  if (mnemonic && (next == ';' || (next >= '0' && next <= '9'))) {
    // Both are needed: state_ for the bytes that follow now, in_hpgl_ to come back to HP-GL/2
    // after an escape sequence.
    in_hpgl_ = true;
    state_ = State::hpgl;
  }
}

// Each turn of the loop takes bytes or changes the state, which is why a branch may continue
// without moving i.
void PclParser::feed(std::span<const unsigned char> bytes) {
  if (!started_ && !bytes.empty()) look_for_plotter_file(bytes);
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char c = bytes[i];
    switch (state_) {
      case State::other_language:
        i += take_other_language(bytes.subspan(i));
        continue;
      case State::pjl:
        i += take_pjl(bytes.subspan(i));
        // If the state is still PJL and bytes are left, take_pjl stopped at an escape.
        if (state_ == State::pjl && i < bytes.size()) {
          state_ = State::escape;  // an escape ends PJL
          sequence_bytes_ = 1;
          ++i;
        }
        continue;
      case State::text:
      case State::hpgl: {
        // Plain bytes are handed on in one run up to the next escape or the end of this piece, so
        // how text is divided depends on how the job was fed.
        const void* found = std::memchr(bytes.data() + i, kEscape, bytes.size() - i);
        std::size_t end =
            found
                ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes.data())
                : bytes.size();
        if (end > i) {
          if (state_ == State::text) {
            events_.text(bytes.subspan(i, end - i));
          } else {
            events_.hpgl(bytes.subspan(i, end - i));
          }
        }
        i = end;
        if (i < bytes.size()) {
          // HP-GL/2 goes on after the sequence unless it leaves HP-GL/2.
          state_ = State::escape;
          sequence_bytes_ = 1;
          ++i;
        }
        continue;
      }
      case State::escape:
        ++sequence_bytes_;
        if (is_parameterized_character(c)) {
          // Clears the group, which stays 0 when a value or a letter follows directly.
          command_ = Command{};
          command_.parameterized = static_cast<char>(c);
          state_ = State::parameterized;
        } else if (is_two_character_final(c)) {
          // ESC E, the printer reset, also ends HP-GL/2; other two-character sequences return to
          // it.
          if (c == 'E') in_hpgl_ = false;
          events_.two_character(static_cast<char>(c));
          state_ = in_hpgl_ ? State::hpgl : State::text;
        } else if (c == kEscape) {
          // The first of two escapes is given up and the second starts a sequence of its own.
          events_.skipped("broken escape sequence", 1);
          sequence_bytes_ = 1;
        } else {
          // Takes back the count made above, as this byte does not belong to the sequence.
          --sequence_bytes_;
          abandon_sequence();
          continue;  // the byte is taken again as text
        }
        ++i;
        continue;
      case State::parameterized:
        if (is_group_character(c)) {
          ++sequence_bytes_;
          command_.group = static_cast<char>(c);
          begin_value();
          ++i;
          continue;
        }
        begin_value();
        continue;  // ESC (8U, ESC %-12345X: no group character
      case State::value:
        if (is_value_character(c)) {
          ++sequence_bytes_;
          // Characters beyond the limit are taken and counted but not kept.
          if (value_.size() < kMaxValueCharacters) value_.push_back(static_cast<char>(c));
          ++i;
        } else if (is_terminator(c)) {
          ++sequence_bytes_;
          ++i;
          end_parameter(static_cast<char>(c), true);
        } else if (is_parameter_letter(c)) {
          ++sequence_bytes_;
          ++i;
          // Gives the letter in upper case: o (6Fh) becomes O (4Fh).
          end_parameter(static_cast<char>(c - 0x20), false);
        } else {
          abandon_sequence();  // the byte is taken again as text
        }
        continue;
      case State::data: {
        if (data_.empty() && data_wanted_ > 0 && bytes.size() - i >= data_wanted_) {
          // All of the data is in these bytes: it is handed on from here, not copied.
          std::span<const unsigned char> data = bytes.subspan(i, data_wanted_);
          i += data_wanted_;
          // Marks the command as reported, so that coming back here for bytes still to be dropped
          // does not report it again.
          data_wanted_ = 0;
          events_.command(command_, data);
        } else if (data_.size() < data_wanted_) {
          std::size_t take = std::min(data_wanted_ - data_.size(), bytes.size() - i);
          data_.insert(data_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i),
                       bytes.begin() + static_cast<std::ptrdiff_t>(i + take));
          i += take;
          if (data_.size() < data_wanted_) continue;
          // data_ stays full until the dropped bytes are past, which keeps both branches above
          // from running again.
          events_.command(command_, data_);
        }
        if (data_dropped_ > 0) {
          std::size_t take = std::min(data_dropped_, bytes.size() - i);
          data_dropped_ -= take;
          i += take;
          if (take > 0) events_.skipped("data beyond the largest count", take);
          if (data_dropped_ > 0) continue;
        }
        data_.clear();
        if (continue_after_data_) {
          begin_value();
        } else {
          state_ = in_hpgl_ ? State::hpgl : State::text;
        }
        continue;
      }
    }
  }
}

void PclParser::finish() {
  switch (state_) {
    case State::escape:
    case State::parameterized:
    case State::value:
      // Text, PJL and another language need no report here, because their bytes were reported as
      // they came.
      events_.skipped("escape sequence cut short by the end of the job", sequence_bytes_);
      break;
    case State::data:
      events_.skipped("data cut short by the end of the job", data_.size());
      break;
    default:
      break;
  }
  state_ = State::text;
  in_hpgl_ = false;
  // The next job's first bytes are looked at for a plotter file again.
  started_ = false;
  data_.clear();
  pjl_line_.clear();
  exit_matched_ = 0;
}

}  // namespace pclrender
