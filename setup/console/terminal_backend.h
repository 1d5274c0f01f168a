#pragma once

#include <memory>
#include <string>
#include <variant>

#include "platform/result.h"
#include "setup/console/console.h"

namespace setup::console {

// The console on a terminal through curses. Keeps the terminal in raw mode, so that Ctrl+C,
// Ctrl+S and the other control keys arrive as keys, and gives the terminal back as it was when
// destroyed, also after SIGTERM, SIGHUP or SIGINT, which end the key wait. While the terminal is
// smaller than the display it says so instead, and ignores keys.
class TerminalBackend : public Backend {
 public:
  // Takes over the terminal on standard input and output, or says why it cannot: the error's
  // reason() is the whole sentence.
  static platform::Result<std::unique_ptr<TerminalBackend>> start();
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  int initial_video_mode() const override;
  std::variant<Keystroke, InputEnd> next_keystroke(const Display& display) override;
  void beep() override;
  std::function<void()> restore_on_signal() const override;
  int noted_signal() const override;

  // Gives the terminal back; later calls do nothing.
  void restore();

 private:
  TerminalBackend() = default;
  void show(const Display& display);
  // What a terminal below 80 by 25 shows instead of the display.
  void show_too_small();
  bool large_enough() const;
  // The key that starts with ESC: what follows it at once belongs to it.
  Keystroke read_after_escape();

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

inline constexpr const char* kTooSmallMessage =
    "VANDRELO needs a terminal of at least 80 columns and 25 rows";

}  // namespace setup::console
