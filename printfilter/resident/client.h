#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string_view>

#include "platform/result.h"
#include "printfilter/filter.h"
#include "printfilter/resident/messages.h"
#include "printfilter/resident/runtime_dir.h"
#include "printfilter/resident/transport.h"

namespace printfilter::resident {

// Says, on the user's behalf, what a wait is for ("waiting for ...").
using Notice = std::function<void(std::string_view)>;

// A connection to the resident copy, for ZENKO runs and printing jobs. Every wait on the copy
// ends when it answers or goes, or when a signal ends the run; one that lasts says so through
// the notice, after the delay that printer waits take (LASERKIT_NOTICE_DELAY).
class ResidentClient {
 public:
  // The copy that lives in `dir` (its lock says so), connected; nothing when none lives.
  static platform::Result<std::optional<ResidentClient>> find(const RuntimeDir& dir, Notice notice);

  pid_t pid() const { return pid_; }

  // Whether the filter is on.
  platform::Result<bool> filter_on();
  // Switches the filter on or off, in one request: a run that ends before the answer leaves the
  // switch done or not done.
  platform::Result<void> switch_filter(bool on);
  // The filter's state for a job, once the jobs before it have given it back; nothing when the
  // filter is off.
  platform::Result<std::optional<FilterState>> borrow();
  // The state back at the job's end; false when the copy refused it and kept the lent one.
  platform::Result<bool> give_back(const FilterState& state);

 private:
  ResidentClient(Connection connection, pid_t pid, Notice notice)
      : connection_(std::move(connection)), pid_(pid), notice_(std::move(notice)) {}

  platform::Result<Message> ask(const Message& request);
  platform::Result<Message> await_answer();

  Connection connection_;
  pid_t pid_;
  Notice notice_;
};

}  // namespace printfilter::resident
