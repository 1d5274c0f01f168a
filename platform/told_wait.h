#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/printer_waits.h"
#include "platform/result.h"

namespace platform {

// A wait for what another program holds or brings (a lock, a reader, an answer), looked at
// again between pauses. Once the notice delay (see printer_waits.h) has gone by, it tells the
// user what it waits for, once, and again only when that changes. A signal that is ending the
// run (see interrupt.h) ends it at its next pause, whichever signal and whoever waits, with the
// error "TARGET: interrupted by signal N" (code EINTR); with no interrupt action registered, the
// signal ends the run itself, as it would without the wait.
class ToldWait {
 public:
  // How the wait is told; an empty one tells nothing.
  using Tell = std::function<void(std::string_view)>;

  // Told by tell_waiting. `target` names what is waited for in the error.
  explicit ToldWait(std::string target, std::chrono::milliseconds notice = printer_waits().notice);
  ToldWait(std::string target, Tell tell,
           std::chrono::milliseconds notice = printer_waits().notice);

  // Whether the notice delay has gone by.
  bool delay_over() const;
  // How long a wait that sleeps in a call of its own may sleep before the notice is due; nothing
  // once it has been told.
  std::optional<std::chrono::milliseconds> until_notice() const;
  // The same wait once more (a printer that stalls again): its delay counts from now, and what
  // it told before is not told again.
  void begin_again();
  // Tells `what` once the delay has gone by, unless it is what was told last.
  void tell(const std::string& what);
  // Fails when a signal is ending the run: for a wait that sleeps in a call of its own.
  Result<void> going_on() const;
  // Sleeps for `step` between two looks; fails when a signal is ending the run.
  Result<void> pause(std::chrono::milliseconds step) const;

 private:
  std::string target_;
  Tell tell_;
  std::chrono::milliseconds notice_;
  std::chrono::steady_clock::time_point tell_at_;
  std::string told_;  // what was told last; empty before the first
};

}  // namespace platform
