/*
 * Splits an HP-GL/2 byte stream into instructions with a state machine that takes one byte at a
 * time and hands each result to events_. Two letters form a mnemonic, whose syntax, asked of
 * events_, picks the state that reads its arguments. State, partial numbers and text persist
 * between calls to feed, so an instruction may straddle two buffers. Long arguments go out in
 * pieces marked more, and finish must follow the last buffer to deliver what is still pending.
 */
#include "pclrender/hpgl_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pclrender {
namespace {

bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c); }
bool is_number_character(unsigned char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-';
}

}  // namespace

void HpglParser::start(char first, char second) {
  current_ = HpglInstruction{};
  current_.name = {first, second};
  values_.clear();
  number_.clear();
  text_.clear();
  syntax_ = events_.syntax(current_.name);
  switch (syntax_) {
    case HpglSyntax::numbers:
      state_ = State::values;
      return;
    case HpglSyntax::label:
    case HpglSyntax::encoded:
      state_ = State::text;
      return;
    case HpglSyntax::terminator:
    case HpglSyntax::symbol:
      state_ = State::character;
      return;
    case HpglSyntax::comment:
      in_quote_ = false;
      state_ = State::comment;
      return;
  }
}

// A lone sign or point is dropped, and an empty field adds nothing: "1,,2" gives two values, 1 and
// 2.
void HpglParser::end_number() {
  if (number_.empty()) return;
  bool digits = number_.find_first_of("0123456789") != std::string::npos;
  if (digits) {
    double value = std::strtod(number_.c_str(), nullptr);
    if (!std::isfinite(value)) value = 0;
    values_.push_back(std::clamp(value, -kLargestValue, kLargestValue));
  }
  number_.clear();
  // A full list goes out at once, so a list of exactly kMaxValues is followed by an empty piece
  // with more false.
  if (values_.size() >= kMaxValues) emit(true);
}

void HpglParser::emit(bool more) {
  current_.values = values_;
  current_.text = text_;
  current_.more = more;
  events_.instruction(current_);
  current_.first = false;
  values_.clear();
  text_.clear();
}

void HpglParser::emit_text(bool more, bool ended) {
  current_.ended = ended;
  emit(more);
}

void HpglParser::feed(std::span<const unsigned char> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = bytes[i];
    switch (state_) {
      case State::between:
        if (is_letter(c)) {
          first_letter_ = upper(c);
          state_ = State::mnemonic;
        }
        continue;
      case State::mnemonic:
        if (is_letter(c)) {
          start(first_letter_, upper(c));
        } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
          events_.passed_over("HP-GL/2 broken mnemonic", 2);
          state_ = State::between;
        }
        continue;
      case State::values:
        if (is_number_character(c)) {
          // A sign also parts values: "10-5" reads as 10 and -5.
          if ((c == '+' || c == '-') && !number_.empty()) end_number();
          if (number_.size() < kMaxNumberCharacters) number_.push_back(static_cast<char>(c));
        } else if (c == ';') {
          end_number();
          emit(false);
          state_ = State::between;
        } else if (is_letter(c)) {
          // A letter ends the list without a semicolon and is itself the next mnemonic's first:
          // "PU10,20PD" yields PU with 10 and 20, then begins PD.
          end_number();
          emit(false);
          first_letter_ = upper(c);
          state_ = State::mnemonic;
        } else {
          end_number();  // commas, spaces and anything else part values
        }
        continue;
      case State::text: {
        // The label terminator is asked for at each byte, since DT can change it between labels;
        // it is not added to the text.
        bool ends = syntax_ == HpglSyntax::label ? c == events_.label_terminator() : c == ';';
        if (ends) {
          emit_text(false, true);
          state_ = State::between;
          continue;
        }
        text_.push_back(c);
        if (text_.size() >= kMaxText) emit_text(true, false);
        continue;
      }
      case State::character:
        if (c == ';') {
          emit(false);
          state_ = State::between;
          continue;
        }
        text_.push_back(c);
        if (syntax_ == HpglSyntax::symbol) {
          // A symbol takes one character and goes out at once; a semicolon after it is skipped in
          // State::between.
          emit(false);
          state_ = State::between;
        } else {
          // The character waits in text_ while values are read, so both arrive in one instruction.
          state_ = State::values;
        }
        continue;
      case State::comment:
        if (c == '"') {
          in_quote_ = !in_quote_;
        } else if (!in_quote_ && (c == ';' || is_letter(c))) {
          state_ = State::between;
          // Steps back so that State::between reads this letter as a mnemonic's first; at index 0
          // the unsigned wrap is undone by the loop's increment.
          if (is_letter(c)) --i;
        }
        continue;
    }
  }
}

void HpglParser::finish() {
  switch (state_) {
    case State::values:
      end_number();
      emit(false);
      break;
    case State::text:
      if (syntax_ == HpglSyntax::label) events_.passed_over("HP-GL/2 label with no terminator", 1);
      // An unterminated label is still delivered, but with ended false, so lb does not append a
      // terminator that never came.
      emit_text(false, syntax_ != HpglSyntax::label);
      break;
    case State::character:
      emit(false);
      break;
    default:
      break;
  }
  state_ = State::between;
}

}  // namespace pclrender
