#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "setup/setup_state.h"

namespace setup::console {

// Fixed geometry of the text display.
inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr std::uint8_t kFillAttribute = 0x07;
inline constexpr int kHighestVideoMode = 16;

// One cell is a character byte followed by its attribute byte; rows follow without gaps.
class DisplayMemory {
 public:
  static constexpr int kSize = kRows * kColumns * 2;

  DisplayMemory() { clear(); }
  // Spaces in the fill attribute.
  void clear();

  std::uint8_t character(int row, int column) const { return bytes_[offset(row, column)]; }
  std::uint8_t attribute(int row, int column) const { return bytes_[offset(row, column) + 1]; }
  void set(int row, int column, std::uint8_t character, std::uint8_t attribute);
  // Stores at a byte offset as the PC's memory does; stores past the end are dropped.
  void store(int offset, std::uint8_t byte);
  // Moves every row up by one and blanks the last.
  void scroll_up();

  // The characters of one row, as bytes.
  std::string row_text(int row) const;
  // All rows, each without trailing spaces, joined by LF.
  std::string text() const;

  static int offset(int row, int column) { return row * kColumns * 2 + column * 2; }

 private:
  std::array<std::uint8_t, kSize> bytes_{};
};

struct Cursor {
  int row = 0;
  int column = 0;
  bool operator==(const Cursor&) const = default;
};

// A keystroke as the BIOS keyboard service reports it.
struct Keystroke {
  std::uint8_t ascii = 0;
  std::uint8_t scan = 0;
  bool operator==(const Keystroke&) const = default;
};

// What the backend shows: the display memory that the video mode uses.
struct Display {
  const DisplayMemory& memory;
  bool monochrome;  // video mode 7: monochrome attributes
  Cursor cursor;
};

// Why no more keys will come.
struct InputEnd {
  enum class Reason { input_closed, signal, terminal_lost };
  Reason reason = Reason::input_closed;
  int signal = 0;
  bool operator==(const InputEnd&) const = default;
};

// What a key read gives: the key, or why no more keys will come, which the caller passes up so
// that every path out goes past the terminal's restore.
template <typename T>
using UntilEnd = std::variant<T, InputEnd>;

// The platform under the console: keys, the bell and a place to show the display.
class Backend {
 public:
  virtual ~Backend() = default;
  // The video mode found at start.
  virtual int initial_video_mode() const = 0;
  // Shows `display` and waits for the next keystroke.
  virtual std::variant<Keystroke, InputEnd> next_keystroke(const Display& display) = 0;
  virtual void beep() = 0;
  // What gives the terminal back when a signal ends the run away from the key wait (while the
  // printer is written); it runs on another thread, so it only restores saved settings. None for
  // a backend without a terminal.
  virtual std::function<void()> restore_on_signal() const { return {}; }
  // A signal (SIGTERM, SIGHUP, SIGINT) that the backend has taken note of and that has ended
  // no key wait yet, because it came after the last one; 0 for none.
  virtual int noted_signal() const { return 0; }
};

// Key code of an extended key (ASCII code 0) by its scan code; 255 for keys not in the table.
std::uint8_t extended_key_code(std::uint8_t scan);

// The screen and keyboard operations of the setup program. Texts go into the display memory
// that the setup state's display type names; console output goes where the video mode points.
class Console {
 public:
  Console(Backend& backend, const SetupState& state);

  void put_text(std::string_view text, int row, int column, int attribute);
  void clear_screen();
  void set_cursor(int row, int column);
  int get_video_mode() const { return video_mode_; }
  // 1 when the mode lies within 0-16 and was set (which clears the screen), else 0.
  int set_video_mode(int mode);
  UntilEnd<std::uint8_t> read_key();
  UntilEnd<std::uint8_t> read_key_no_echo();
  void console_write(std::string_view text);
  void console_put(char c);
  void console_put_direct(char c);
  void blank_row(int row);
  // The end of input, when it came instead of the key.
  [[nodiscard]] std::optional<InputEnd> wait_any_key();
  std::function<void()> restore_on_signal() const { return backend_.restore_on_signal(); }
  int noted_signal() const { return backend_.noted_signal(); }

  const DisplayMemory& memory(DisplayType type) const {
    return type == DisplayType::monochrome ? monochrome_ : colour_;
  }
  // The memory the video mode shows.
  const DisplayMemory& shown_memory() const;
  Cursor cursor() const { return cursor_; }

 private:
  DisplayMemory& drawing_memory();
  DisplayMemory& shown_memory_for_output();
  UntilEnd<Keystroke> next_keystroke();
  void teletype(std::uint8_t c);

  Backend& backend_;
  const SetupState& state_;
  DisplayMemory monochrome_;
  DisplayMemory colour_;
  Cursor cursor_;
  int video_mode_;
  // The scan code of an extended key read with read_key_no_echo, for the next such read.
  std::optional<std::uint8_t> pending_scan_;
};

}  // namespace setup::console
