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

// How long a wait goes on before its notice.
inline constexpr int kNoticeAfterMilliseconds = 3000;

// A connection to the resident copy, for ZENKO runs and printing jobs. Every wait on the copy
// ends when it answers or goes, or when a signal ends the run; one that lasts says so through
// the notice.
class ResidentClient {
 public:
  // The copy that lives in `dir` (its lock says so), connected; nothing when none lives.
  static platform::Result<std::optional<ResidentClient>> find(const RuntimeDir& dir, Notice notice);

  pid_t pid() const { return pid_; }

  platform::Result<Handler> get_vector(std::uint8_t vector);
  platform::Result<void> set_vector(std::uint8_t vector, Handler handler);
  platform::Result<std::uint8_t> first_byte_at(Handler handler);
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
