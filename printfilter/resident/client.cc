#include "printfilter/resident/client.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "platform/interrupt.h"
#include "platform/printer_waits.h"

namespace printfilter::resident {
namespace {

using platform::Error;
using platform::Result;
using Clock = std::chrono::steady_clock;

constexpr int kSliceMilliseconds = 250;
constexpr int kConnectRetryMilliseconds = 20;

Error interrupted(const std::string& name) {
  return Error{"wait", name, EINTR,
               "interrupted by signal " + std::to_string(platform::interrupt_signal())};
}

std::string not_answering(pid_t pid) {
  return "waiting for the resident print filter (process " + std::to_string(pid) +
         "), which does not answer";
}

// Says once what a wait is for, when it has lasted.
class WaitNotice {
 public:
  explicit WaitNotice(const Notice& notice)
      : notice_(notice), tell_at_(Clock::now() + platform::printer_waits().notice) {}
  void tell(const std::string& what) {
    if (what == told_ || Clock::now() < tell_at_) return;
    told_ = what;
    if (notice_) notice_(what);
  }

 private:
  const Notice& notice_;
  Clock::time_point tell_at_;
  std::string told_;
};

}  // namespace

Result<std::optional<ResidentClient>> ResidentClient::find(const RuntimeDir& dir, Notice notice) {
  WaitNotice wait(notice);
  for (;;) {
    Result<std::optional<pid_t>> pid = living_resident(dir);
    if (!pid) return pid.error();
    if (!*pid) return std::optional<ResidentClient>();
    Result<Connection> connection = connect_resident(dir);
    if (connection) {
      return std::optional<ResidentClient>(
          ResidentClient(std::move(*connection), **pid, std::move(notice)));
    }
    // A copy whose queue of connections is full is busy or stopped. No descriptor for the
    // connection here says nothing about the copy. Any other failure means that it is on its
    // way out (its name gone), which counts as none.
    if (lacks_resources(connection.error().code)) return connection.error();
    if (connection.error().code != EAGAIN) return std::optional<ResidentClient>();
    if (platform::interrupt_signal() != 0) return interrupted(dir.path());
    wait.tell(not_answering(**pid));
    ::poll(nullptr, 0, kConnectRetryMilliseconds);
  }
}

Result<Message> ResidentClient::await_answer() {
  WaitNotice wait(notice_);
  std::optional<pid_t> holder;
  for (;;) {
    Result<std::optional<Frame>> frame = connection_.receive(kSliceMilliseconds);
    if (!frame) {
      if (frame.error().code != EINTR) return frame.error();
      if (platform::interrupt_signal() != 0) return interrupted(frame.error().target);
      continue;
    }
    if (*frame) {
      std::optional<Message> answer = decode(**frame);
      if (!answer) return Error{"recv", "resident print filter", EPROTO, {}};
      if (answer->kind != Kind::waiting) return *answer;
      holder = static_cast<pid_t>(answer->pid);
    }
    if (platform::interrupt_signal() != 0) return interrupted("resident print filter");
    wait.tell(holder ? "waiting for the print filter, which process " + std::to_string(*holder) +
                           " is using"
                     : not_answering(pid_));
  }
}

Result<Message> ResidentClient::ask(const Message& request) {
  if (Result<void> sent = connection_.send(encode(request)); !sent) return sent.error();
  return await_answer();
}

Result<bool> ResidentClient::filter_on() {
  Result<Message> answer = ask({.kind = Kind::status});
  if (!answer) return answer.error();
  if (answer->kind != Kind::on && answer->kind != Kind::off) {
    return Error{"recv", "resident print filter", EPROTO, {}};
  }
  return answer->kind == Kind::on;
}

Result<void> ResidentClient::switch_filter(bool on) {
  Result<Message> answer = ask({.kind = on ? Kind::switch_on : Kind::switch_off});
  if (!answer) return answer.error();
  if (answer->kind != (on ? Kind::on : Kind::off)) {
    return Error{"recv", "resident print filter", EPROTO, {}};
  }
  return {};
}

Result<std::optional<FilterState>> ResidentClient::borrow() {
  Result<Message> answer = ask({.kind = Kind::lend});
  if (!answer) return answer.error();
  if (answer->kind == Kind::off) return std::optional<FilterState>();
  if (answer->kind != Kind::state) return Error{"recv", "resident print filter", EPROTO, {}};
  return std::optional<FilterState>(answer->state);
}

Result<bool> ResidentClient::give_back(const FilterState& state) {
  Result<Message> answer = ask({.kind = Kind::give_back, .state = state});
  if (!answer) return answer.error();
  if (answer->kind != Kind::done && answer->kind != Kind::refused) {
    return Error{"recv", "resident print filter", EPROTO, {}};
  }
  return answer->kind == Kind::done;
}

}  // namespace printfilter::resident
