/*
 * Runs programs in child processes and ends them when the run is being ended. A job asks
 * may_start(), forks, and reports started() or start_failed(); after the child's end it calls
 * reaped() and only then reaps it. stop() comes from another thread and shares the pid and the
 * flags with the job under one mutex.
 */
#include "platform/child_program.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "platform/interrupt.h"

namespace platform {

ChildProgram::ChildProgram(std::string program, std::vector<std::string> arguments)
    : program_(std::move(program)), arguments_(std::move(arguments)) {
  // These pointers lead into the strings of arguments_, which must not change from here on.
  for (std::string& argument : arguments_) argv_.push_back(argument.data());
  argv_.push_back(nullptr);
}

void ChildProgram::exec(int could_not_run) const {
  if (program_.find('/') != std::string::npos) {
    ::execv(program_.c_str(), argv_.data());
  } else {
    ::execvp(program_.c_str(), argv_.data());
  }
  ::_exit(could_not_run);
}

namespace {

constexpr std::chrono::milliseconds kStopPoll{5};

}  // namespace

bool ChildStop::may_start() {
  std::lock_guard lock(mutex_);
  // The answer and the flag are set under one lock, so a stop either refuses this start or waits
  // for it.
  starting_ = !stopping_ && interrupt_signal() == 0;
  return starting_;
}

bool ChildStop::started(pid_t child) {
  std::lock_guard lock(mutex_);
  starting_ = false;
  child_ = child;
  start_ended_.notify_all();
  return !stopping_;
}

void ChildStop::start_failed() {
  std::lock_guard lock(mutex_);
  starting_ = false;
  start_ended_.notify_all();
}

void ChildStop::reaped() {
  std::lock_guard lock(mutex_);
  child_ = -1;
}

void ChildStop::stop() {
  pid_t child;
  {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    // A child on its way: it is ended with the others once it has a pid.
    start_ended_.wait_for(lock, grace_, [this] { return !starting_; });
    child = child_;
    // Sent under the lock: reaped() clears the pid under the same lock, so the number still
    // belongs to this child.
    if (child > 0) ::kill(child, SIGTERM);
  }
  if (child <= 0) return;
  auto kill_at = std::chrono::steady_clock::now() + grace_;
  for (;;) {
    siginfo_t info{};
    int ended = ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
    // With WNOHANG, si_pid stays 0 while the child runs.
    if (ended != 0 || info.si_pid == child) return;  // gone, or already reaped
    if (std::chrono::steady_clock::now() >= kill_at) {
      std::lock_guard lock(mutex_);
      if (child_ == child) ::kill(child, SIGKILL);
      // SIGKILL is sent once; the loop then only waits for the end.
      kill_at = std::chrono::steady_clock::time_point::max();
    }
    std::this_thread::sleep_for(kStopPoll);
  }
}

Result<void> wait_for_child_end(pid_t child, const std::string& name) {
  siginfo_t ended{};
  while (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return last_error("waitid", name);
  }
  return {};
}

Result<int> wait_for_child(pid_t child, const std::string& name) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return last_error("waitpid", name);
  }
  return status;
}

std::string child_ending(int status, std::string_view who) {
  return WIFEXITED(status)
             ? std::string(who) + " exited with status " + std::to_string(WEXITSTATUS(status))
             : std::string(who) + " ended by signal " + std::to_string(WTERMSIG(status));
}

}  // namespace platform
