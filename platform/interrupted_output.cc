#include "platform/interrupted_output.h"

#include <atomic>

#include "platform/interrupt.h"

namespace platform {
namespace {

// Slower than this, what can be queued for a printer (a few buffers of 64 KiB) would take
// longer than the time a signal leaves for the job's end.
constexpr double kTooSlowBytesPerSecond = 256.0 * 1024;
// How long the printer is watched before it is judged.
constexpr std::chrono::milliseconds kJudgedAfter{150};
// How long what was handed over before the signal may take to reach the printer.
constexpr std::chrono::milliseconds kQueuedTime{1500};

thread_local bool t_before_signal = false;
std::atomic<bool> g_dropping{false};

}  // namespace

HandedBeforeSignal::HandedBeforeSignal(bool before) : previous_(t_before_signal) {
  t_before_signal = before;
}

HandedBeforeSignal::~HandedBeforeSignal() { t_before_signal = previous_; }

bool handed_before_signal() { return t_before_signal; }

void SignalDrain::taken(std::size_t bytes) {
  if (interrupt_signal() == 0 || g_dropping.load()) return;
  auto now = std::chrono::steady_clock::now();
  // The first bytes may fill room that the printer made while nothing was sent: the watch
  // starts with them, and counts what comes after.
  if (!watching_) {
    watching_ = true;
    first_ = now;
    return;
  }
  bytes_ += bytes;
  std::chrono::duration<double> watched = now - first_;
  if (watched < kJudgedAfter) return;
  if (static_cast<double>(bytes_) / watched.count() < kTooSlowBytesPerSecond) {
    g_dropping.store(true);
  }
}

bool SignalDrain::dropping() {
  if (interrupt_signal() == 0) return false;
  if (g_dropping.load()) return true;
  // Asked while sending output handed over before the signal: a printer that has still not
  // taken it would not have the job's end in time either.
  if (!t_before_signal || std::chrono::steady_clock::now() - interrupt_time() < kQueuedTime) {
    return false;
  }
  g_dropping.store(true);
  return true;
}

}  // namespace platform
