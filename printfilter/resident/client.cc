/*
 * Carries out a client's side of the exchange with the resident copy. Once find has connected,
 * each operation sends one request through ask and waits in await_answer for the reply that
 * settles it. The wait runs in short slices, so that between them the user can be told what it is
 * for and a signal can end it. A reply of a kind that the request does not allow becomes EPROTO.
 */
#include "printfilter/resident/client.h"

#include <cerrno>
#include <chrono>
#include <string>

#include "platform/told_wait.h"

namespace printfilter::resident {
namespace {

using platform::Error;
using platform::Result;

constexpr int kSliceMilliseconds = 250;
constexpr std::chrono::milliseconds kConnectRetry{20};
constexpr const char* kResidentFilter = "resident print filter";

std::string not_answering(pid_t pid) {
  return "waiting for the resident print filter (process " + std::to_string(pid) +
         "), which does not answer";
}

}  // namespace

Result<std::optional<ResidentClient>> ResidentClient::find(const RuntimeDir& dir, Notice notice) {
  platform::ToldWait wait(dir.path(), notice);
  for (;;) {
    // Looked up again on each try, so a copy that ends while its queue is full gives an empty
    // result rather than an endless wait.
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
    wait.tell(not_answering(**pid));
    if (Result<void> paused = wait.pause(kConnectRetry); !paused) return paused.error();
  }
}

Result<Message> ResidentClient::await_answer() {
  platform::ToldWait wait(kResidentFilter, notice_);
  std::optional<pid_t> holder;
  for (;;) {
    Result<std::optional<Frame>> frame = connection_.receive(kSliceMilliseconds);
    if (!frame) {
      // An interrupted receive does not by itself end the wait: going_on decides, and its error is
      // the one returned.
      if (frame.error().code != EINTR) return frame.error();
      if (Result<void> going = wait.going_on(); !going) return going.error();
      continue;
    }
    if (*frame) {
      std::optional<Message> answer = decode(**frame);
      if (!answer) return Error{"recv", kResidentFilter, EPROTO, {}};
      if (answer->kind != Kind::waiting) return *answer;
      // Kept across slices, so that later ones without a frame go on naming the process that holds
      // the filter instead of saying that the copy does not answer.
      holder = static_cast<pid_t>(answer->pid);
    }
    if (Result<void> going = wait.going_on(); !going) return going.error();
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
    return Error{"recv", kResidentFilter, EPROTO, {}};
  }
  return answer->kind == Kind::on;
}

Result<void> ResidentClient::switch_filter(bool on) {
  Result<Message> answer = ask({.kind = on ? Kind::switch_on : Kind::switch_off});
  if (!answer) return answer.error();
  // The reply must name the state asked for: after switch_on, an answer of off is an error, not a
  // quiet success.
  if (answer->kind != (on ? Kind::on : Kind::off)) {
    return Error{"recv", kResidentFilter, EPROTO, {}};
  }
  return {};
}

Result<std::optional<FilterState>> ResidentClient::borrow() {
  Result<Message> answer = ask({.kind = Kind::lend});
  if (!answer) return answer.error();
  // Off is a proper answer, given as an empty optional, so a job can tell it from a failure and
  // print straight.
  if (answer->kind == Kind::off) return std::optional<FilterState>();
  if (answer->kind != Kind::state) return Error{"recv", kResidentFilter, EPROTO, {}};
  return std::optional<FilterState>(answer->state);
}

Result<bool> ResidentClient::give_back(const FilterState& state) {
  Result<Message> answer = ask({.kind = Kind::give_back, .state = state});
  if (!answer) return answer.error();
  // A refusal is also an answer and gives false; errors are left for an exchange that broke down.
  if (answer->kind != Kind::done && answer->kind != Kind::refused) {
    return Error{"recv", kResidentFilter, EPROTO, {}};
  }
  return answer->kind == Kind::done;
}

}  // namespace printfilter::resident
