#pragma once

#include <cstdint>
#include <string>

#include "setup/console/console.h"

namespace setup::console {

// Codes of our own for keys that curses has no name for.
enum TerminalKeyCode : int {
  kCursesCtrlHome = 0x7000,
  kCursesCtrlEnd,
  kCursesCtrlLeft,
  kCursesCtrlRight,
  // Keypad keys in application mode, which send their own sequences: this plus the character.
  kCursesKeypad = 0x7100,
};

// What a terminal sent after ESC, read as it arrives. The bytes that follow ESC at once belong to
// it: one character (Alt with a key), or a whole control sequence ("ESC [ ... final", "ESC O x")
// that the terminal description does not know. Nothing after it is ESC itself.
class EscapeSequence {
 public:
  // Longest run taken as one sequence; a longer one ends there.
  static constexpr std::size_t kMaxLength = 32;

  // Takes the next character; false once the sequence is complete.
  bool add(char32_t c);
  // A function key came next (Alt with it): the sequence is complete.
  void add_function_key() { function_key_ = true; }
  std::size_t length() const { return followers_.size(); }
  // The keystroke: ESC for nothing after it, Alt with a letter or digit (its PC scan code) for one
  // character, an extended key outside the key table for anything else.
  Keystroke keystroke() const;

 private:
  enum class State { first, control, single_shift, complete };
  State state_ = State::first;
  std::u32string followers_;
  bool function_key_ = false;
};

// Teaches curses the sequences that xterm, the Linux console, tmux, screen and rxvt send for
// the keys the setup program reads, whatever the terminal description says.
void define_terminal_keys();

// The BIOS keystroke for a curses function-key code (KEY_UP ...); keys without a PC meaning
// come out as extended keys outside the key table.
Keystroke keystroke_for_curses_key(int code);

// The BIOS keystroke for a typed character.
Keystroke keystroke_for_character(char32_t c);

}  // namespace setup::console
