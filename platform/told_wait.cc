/*
 * Times a wait that its caller polls, and tells its reason once a delay is over. The constructor
 * sets when the notice falls due; tell() checks that moment and the last text told, while pause()
 * sleeps between looks and turns a recorded signal into an error. The steady clock keeps changes
 * of the system time out of the delay.
 */
#include "platform/told_wait.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/interrupt.h"

namespace platform {

ToldWait::ToldWait(std::string target, std::chrono::milliseconds notice)
    : ToldWait(
          std::move(target), [](std::string_view text) { tell_waiting(std::string(text)); },
          notice) {}

ToldWait::ToldWait(std::string target, Tell tell, std::chrono::milliseconds notice)
    : target_(std::move(target)),
      tell_(std::move(tell)),
      notice_(notice),
      tell_at_(std::chrono::steady_clock::now() + notice) {}

bool ToldWait::delay_over() const { return std::chrono::steady_clock::now() >= tell_at_; }

std::optional<std::chrono::milliseconds> ToldWait::until_notice() const {
  if (!told_.empty()) return std::nullopt;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      tell_at_ - std::chrono::steady_clock::now());
  // A due time already past would come out negative, so it counts as 0.
  return std::max(left, std::chrono::milliseconds(0));
}

// told_ stays, so the same text remains silent after the new delay.
void ToldWait::begin_again() { tell_at_ = std::chrono::steady_clock::now() + notice_; }

void ToldWait::tell(const std::string& what) {
  if (what == told_ || !delay_over()) return;
  told_ = what;
  if (tell_) tell_(what);
}

Result<void> ToldWait::going_on() const {
  int signal = interrupt_signal();
  if (signal == 0) return {};
  return Error{"wait", target_, EINTR, "interrupted by signal " + std::to_string(signal)};
}

Result<void> ToldWait::pause(std::chrono::milliseconds step) const {
  // Looked at before the sleep too, so that a signal already in costs no further step.
  if (Result<void> going = going_on(); !going) return going;
  std::this_thread::sleep_for(step);
  return going_on();
}

}  // namespace platform
