/*
 * Plays back queued keystrokes in order, recording the display at each wait before it answers.
 */
#include "setup/console/scripted_backend.h"

namespace setup::console {

namespace keys {

// Holds for 1 to 10: F1 gives 59, F10 gives 68.
Keystroke function_key(int number) { return {0, static_cast<std::uint8_t>(58 + number)}; }

Keystroke character(char c) { return {static_cast<std::uint8_t>(c), 0}; }

}  // namespace keys

void ScriptedBackend::type(std::string_view text) {
  for (char c : text) add(keys::character(c));
}

std::variant<Keystroke, InputEnd> ScriptedBackend::next_keystroke(const Display& display) {
  if (keep_snapshots_) {
    snapshots_.push_back({display.memory, display.monochrome, display.cursor});
    beeps_at_wait_.push_back(beeps_);
  }
  // Checked before the queue, so a noted signal ends the wait even with keys left.
  if (int signal = noted_signal()) return InputEnd{InputEnd::Reason::signal, signal};
  if (next_ == keys_.size()) return InputEnd{};
  return keys_[next_++];
}

}  // namespace setup::console
