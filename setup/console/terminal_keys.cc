/*
 * Turns what a terminal sends into PC keystrokes, pairs of a character byte and a scan code.
 * Control takes two steps: define_terminal_keys first binds escape sequences to curses codes,
 * which needs curses already started, and keystroke_for_curses_key later maps such a code to a
 * keystroke. Typed characters go through keystroke_for_character instead. EscapeSequence gathers
 * what follows an ESC that curses did not resolve, and hands a lone ESC on to
 * keystroke_for_character. The tables are constant, so the one state that changes here is inside
 * an EscapeSequence object.
 */
#include "setup/console/terminal_keys.h"

#include <curses.h>

#include <string_view>

#include "platform/code_page_437.h"

namespace setup::console {

namespace {

constexpr std::uint8_t kScanShiftTab = 15;
constexpr std::uint8_t kScanBackspace = 14;
constexpr std::uint8_t kScanEnter = 28;
constexpr std::uint8_t kScanKeypadCentre = 76;
constexpr std::uint8_t kScanF11 = 133;
constexpr std::uint8_t kScanF12 = 134;
// Ctrl+2 (Ctrl+@) gives ASCII 0 with this scan code.
constexpr std::uint8_t kScanCtrlAt = 3;

// The text is an escape sequence in kSequences but a capability name in kCapabilities, so the two
// tables cannot be merged.
struct Sequence {
  const char* text;
  int code;
};

// One key has several spellings because terminals and cursor modes differ: ESC [ A and ESC O A
// both give KEY_UP.
constexpr Sequence kSequences[] = {
    {"\033[A", KEY_UP},
    {"\033OA", KEY_UP},
    {"\033[B", KEY_DOWN},
    {"\033OB", KEY_DOWN},
    {"\033[C", KEY_RIGHT},
    {"\033OC", KEY_RIGHT},
    {"\033[D", KEY_LEFT},
    {"\033OD", KEY_LEFT},
    {"\033[H", KEY_HOME},
    {"\033OH", KEY_HOME},
    {"\033[1~", KEY_HOME},
    {"\033[7~", KEY_HOME},
    {"\033[F", KEY_END},
    {"\033OF", KEY_END},
    {"\033[4~", KEY_END},
    {"\033[8~", KEY_END},
    {"\033[2~", KEY_IC},
    {"\033[3~", KEY_DC},
    {"\033[5~", KEY_PPAGE},
    {"\033[6~", KEY_NPAGE},
    {"\033[Z", KEY_BTAB},
    {"\033OP", KEY_F(1)},
    {"\033OQ", KEY_F(2)},
    {"\033OR", KEY_F(3)},
    {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)},
    {"\033[12~", KEY_F(2)},
    {"\033[13~", KEY_F(3)},
    {"\033[14~", KEY_F(4)},
    {"\033[[A", KEY_F(1)},
    {"\033[[B", KEY_F(2)},
    {"\033[[C", KEY_F(3)},
    {"\033[[D", KEY_F(4)},
    {"\033[[E", KEY_F(5)},
    {"\033[15~", KEY_F(5)},
    {"\033[17~", KEY_F(6)},
    {"\033[18~", KEY_F(7)},
    {"\033[19~", KEY_F(8)},
    {"\033[20~", KEY_F(9)},
    {"\033[21~", KEY_F(10)},
    {"\033[23~", KEY_F(11)},
    {"\033[24~", KEY_F(12)},
    {"\033[1;5H", kCursesCtrlHome},
    {"\033[7^", kCursesCtrlHome},
    {"\033[1;5F", kCursesCtrlEnd},
    {"\033[8^", kCursesCtrlEnd},
    {"\033[1;5D", kCursesCtrlLeft},
    {"\033Od", kCursesCtrlLeft},
    {"\033[5D", kCursesCtrlLeft},
    {"\033[1;5C", kCursesCtrlRight},
    {"\033Oc", kCursesCtrlRight},
    {"\033[5C", kCursesCtrlRight},
};

// The keypad in application mode (DEC's sequences, which xterm, tmux and the Linux console
// send): each key gives its character, with the scan code the PC's keypad gives it.
struct KeypadKey {
  char final;  // the character after ESC O
  char character;
  std::uint8_t scan;
};

// The characters must stay distinct, because keystroke_for_curses_key finds the entry again by its
// character.
constexpr KeypadKey kKeypad[] = {
    {'p', '0', 82}, {'q', '1', 79}, {'r', '2', 80},          {'s', '3', 81}, {'t', '4', 75},
    {'u', '5', 76}, {'v', '6', 77}, {'w', '7', 71},          {'x', '8', 72}, {'y', '9', 73},
    {'n', '.', 83}, {'k', '+', 78}, {'m', '-', 74},          {'j', '*', 55}, {'o', '/', 53},
    {'l', ',', 51}, {'X', '=', 13}, {'M', '\r', kScanEnter},
};

// PC scan codes of the letter and digit keys, which Alt with the key gives with ASCII 0.
constexpr std::string_view kScanRows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
// Scan code of the first key in the row of kScanRows with the same index. Codes run on without
// gaps along a row, so 'e', at index 2 of the second row, gives 16 + 2 = 18.
constexpr std::uint8_t kScanRowStarts[] = {120, 16, 30, 44};

std::uint8_t alt_scan_code(char32_t c) {
  // Alt with a capital gives the code of the small letter, as the rows hold small letters only.
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  for (std::size_t row = 0; row < std::size(kScanRows); ++row) {
    // The range test must come before the narrowing cast: U+0161 would otherwise shrink to 0x61
    // and pass for 'a'.
    std::size_t at = c < 0x80 ? kScanRows[row].find(static_cast<char>(c)) : std::string_view::npos;
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(kScanRowStarts[row] + at);
  }
  return 0;
}

// Terminal descriptions name the control-cursor keys with these extended capabilities.
constexpr Sequence kCapabilities[] = {
    {"kHOM5", kCursesCtrlHome},
    {"kEND5", kCursesCtrlEnd},
    {"kLFT5", kCursesCtrlLeft},
    {"kRIT5", kCursesCtrlRight},
};

// Character 0 marks an extended key, which is then told apart by its scan code.
constexpr Keystroke extended(std::uint8_t scan) { return {0, scan}; }

}  // namespace

// Curses must be running first, since define_key changes the current screen's key table and
// tigetstr reads the loaded terminal description.
void define_terminal_keys() {
  for (const Sequence& sequence : kSequences) define_key(sequence.text, sequence.code);
  for (const KeypadKey& key : kKeypad) {
    const char text[] = {'\033', 'O', key.final, '\0'};
    // The description may name some of them as the cursor keys of a keypad (ka1 ...).
    define_key(text, 0);
    // Keypad 5 becomes 0x7100 + 0x35 = 0x7135, the sum that keystroke_for_curses_key looks for.
    define_key(text, kCursesKeypad + key.character);
  }
  for (const Sequence& capability : kCapabilities) {
    char* text = tigetstr(capability.text);
    // tigetstr gives null for an absent capability and -1 for a name that is not a string
    // capability. Null must not reach define_key, which would then drop the sequences already
    // bound to that code.
    if (text != nullptr && text != reinterpret_cast<char*>(-1)) define_key(text, capability.code);
  }
}

Keystroke keystroke_for_curses_key(int code) {
  for (const KeypadKey& key : kKeypad) {
    if (code == kCursesKeypad + key.character) {
      // Unlike the cursor keys, a keypad key keeps its character: 5 gives {'5', 76}, while KEY_B2
      // below gives {0, 76}.
      return {static_cast<std::uint8_t>(key.character), key.scan};
    }
  }
  if (code >= KEY_F(1) && code <= KEY_F(10)) {
    // F1 to F10 have the consecutive scan codes 59 to 68. F11 and F12 lie outside that run and
    // have their own cases.
    return extended(static_cast<std::uint8_t>(59 + code - KEY_F(1)));
  }
  switch (code) {
    case KEY_UP:
      return extended(72);
    case KEY_DOWN:
      return extended(80);
    case KEY_LEFT:
      return extended(75);
    case KEY_RIGHT:
      return extended(77);
    case KEY_HOME:
    case KEY_A1:
      return extended(71);
    case KEY_END:
    case KEY_C1:
      return extended(79);
    case KEY_PPAGE:
    case KEY_A3:
      return extended(73);
    case KEY_NPAGE:
    case KEY_C3:
      return extended(81);
    case KEY_IC:
      return extended(82);
    case KEY_DC:
      return extended(83);
    case KEY_B2:
      return extended(kScanKeypadCentre);
    case kCursesCtrlHome:
      return extended(119);
    case kCursesCtrlEnd:
      return extended(117);
    case kCursesCtrlLeft:
      return extended(115);
    case kCursesCtrlRight:
      return extended(116);
    case KEY_BTAB:
      return extended(kScanShiftTab);
    case KEY_F(11):
      return extended(kScanF11);
    case KEY_F(12):
      return extended(kScanF12);
    case KEY_BACKSPACE:
      return {8, kScanBackspace};
    case KEY_ENTER:
      return {13, kScanEnter};
    default:
      return extended(0);
  }
}

Keystroke keystroke_for_character(char32_t c) {
  if (c == 0) return extended(kScanCtrlAt);
  // Terminals send DEL for the Backspace key; the PC's Backspace is BS.
  if (c == 0x7F) return {8, kScanBackspace};
  if (c == '\r') return {13, kScanEnter};
  if (std::optional<std::uint8_t> byte = platform::unicode_to_cp437(c)) return {*byte, 0};
  return extended(0);
}

// Reads one character per call and keeps it even when it ends the sequence. After ESC, the run
// "[1;9A" goes to control at '[', stays there for '1', ';' and '9', and returns false at 'A'.
// Further calls return false and store nothing.
bool EscapeSequence::add(char32_t c) {
  if (state_ == State::complete) return false;
  followers_.push_back(c);
  switch (state_) {
    case State::first:
      state_ = c == '[' ? State::control : c == 'O' ? State::single_shift : State::complete;
      break;
    case State::control:
      // Parameter and intermediate bytes go on; anything else is the final byte.
      if (c < 0x20 || c > 0x3F) state_ = State::complete;
      break;
    case State::single_shift:
    case State::complete:
      state_ = State::complete;
      break;
  }
  // Ends a control sequence whose final byte does not come, so the reader cannot be held by
  // endless parameters.
  if (followers_.size() >= kMaxLength) state_ = State::complete;
  return state_ != State::complete;
}

// Nothing after ESC gives the ESC character; "x" gives Alt+X, scan code 44 + 1 = 45; "[A" or a
// function key gives scan code 0.
Keystroke EscapeSequence::keystroke() const {
  if (followers_.empty() && !function_key_) return keystroke_for_character(U'\x1b');
  if (followers_.size() == 1 && !function_key_) return extended(alt_scan_code(followers_[0]));
  return extended(0);
}

}  // namespace setup::console
