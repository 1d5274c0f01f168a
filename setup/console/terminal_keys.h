#pragma once

#include <cstdint>

#include "setup/console/console.h"

namespace setup::console {

// Codes of our own for keys that curses has no name for.
enum TerminalKeyCode : int {
  kCursesCtrlHome = 0x7000,
  kCursesCtrlEnd,
  kCursesCtrlLeft,
  kCursesCtrlRight,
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
