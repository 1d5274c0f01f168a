#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "setup/console/console.h"

namespace setup::console {

// Keystrokes of the PC keyboard, for scripts.
namespace keys {
inline constexpr Keystroke kUp{0, 72};
inline constexpr Keystroke kDown{0, 80};
inline constexpr Keystroke kLeft{0, 75};
inline constexpr Keystroke kRight{0, 77};
inline constexpr Keystroke kHome{0, 71};
inline constexpr Keystroke kEnd{0, 79};
inline constexpr Keystroke kPageUp{0, 73};
inline constexpr Keystroke kPageDown{0, 81};
inline constexpr Keystroke kInsert{0, 82};
inline constexpr Keystroke kDelete{0, 83};
inline constexpr Keystroke kCtrlHome{0, 119};
inline constexpr Keystroke kCtrlEnd{0, 117};
inline constexpr Keystroke kCtrlLeft{0, 115};
inline constexpr Keystroke kCtrlRight{0, 116};
inline constexpr Keystroke kShiftTab{0, 15};
inline constexpr Keystroke kF1{0, 59};
inline constexpr Keystroke kF2{0, 60};
inline constexpr Keystroke kEnter{13, 28};
inline constexpr Keystroke kEscape{27, 1};
// Function keys F1 to F10.
Keystroke function_key(int number);
// An ordinary character key.
Keystroke character(char c);
}  // namespace keys

// What the display showed when the program waited for a key.
struct Snapshot {
  DisplayMemory memory;
  bool monochrome;
  Cursor cursor;
};

// Feeds keys from a list and records every wait: for tests. When the keys run out, input ends.
class ScriptedBackend : public Backend {
 public:
  explicit ScriptedBackend(int video_mode = 3) : video_mode_(video_mode) {}

  void add(Keystroke key) { keys_.push_back(key); }
  void add(std::initializer_list<Keystroke> keys) { keys_.insert(keys_.end(), keys); }
  // Each character as an ordinary key.
  void type(std::string_view text);

  int initial_video_mode() const override { return video_mode_; }
  std::variant<Keystroke, InputEnd> next_keystroke(const Display& display) override;
  void beep() override { ++beeps_; }

  // After `keys` more keys have been given, the backend notes `signal` as a terminal's does when
  // it comes between two key waits; the next wait ends with it.
  void note_signal_after(std::size_t keys, int signal) {
    signal_at_ = next_ + keys;
    signal_ = signal;
  }
  int noted_signal() const override { return signal_ != 0 && next_ >= signal_at_ ? signal_ : 0; }

  // Snapshots cost a copy of the display per key; long scripts can go without them.
  void keep_snapshots(bool keep) { keep_snapshots_ = keep; }

  int beeps() const { return beeps_; }
  std::size_t keys_left() const { return keys_.size() - next_; }
  // One snapshot per key asked for, including the one that found the input at its end.
  const std::vector<Snapshot>& snapshots() const { return snapshots_; }
  // The beep count when each key was asked for, parallel to the snapshots.
  const std::vector<int>& beeps_at_wait() const { return beeps_at_wait_; }

 private:
  int video_mode_;
  std::vector<Keystroke> keys_;
  std::size_t next_ = 0;
  std::size_t signal_at_ = 0;
  int signal_ = 0;
  int beeps_ = 0;
  bool keep_snapshots_ = true;
  std::vector<Snapshot> snapshots_;
  std::vector<int> beeps_at_wait_;
};

}  // namespace setup::console
