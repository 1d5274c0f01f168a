#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform {

// The exit status of a child that could not run its program, as the shell gives it.
inline constexpr int kCouldNotRun = 127;

// A program to run in a child process. Its argument list is made before the fork: between the
// fork and the exec the child makes only system calls, since another thread of the parent may
// hold a lock at the fork.
class ChildProgram {
 public:
  // `arguments` starts with the name the program is given (its argv[0]).
  ChildProgram(std::string program, std::vector<std::string> arguments);
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  // Forks a child that calls `prepare` (system calls only: descriptors and the like), then runs
  // the program, looked up on PATH when its name holds no '/', or ends with `could_not_run`.
  // Gives the child's pid; a fork that fails is an error about `name`.
  template <class Prepare>
  Result<pid_t> start(Prepare prepare, const std::string& name,
                      int could_not_run = kCouldNotRun) const {
    pid_t child = ::fork();
    if (child < 0) return last_error("fork", name);
    if (child == 0) {
      prepare();
      exec(could_not_run);
    }
    return child;
  }

 private:
  [[noreturn]] void exec(int could_not_run) const;

  std::string program_;
  std::vector<std::string> arguments_;
  std::vector<char*> argv_;
};

// A child that a signal ending the run must end too: asked to end, killed after `grace`, and
// waited for, so that what the child's job holds (a destination's lock, a folder) outlives it.
// Never reaped here: the job's own wait does that, and a pid not yet reaped cannot be another
// process's.
class ChildStop {
 public:
  explicit ChildStop(std::chrono::milliseconds grace) : grace_(grace) {}

  // False once a signal is ending the run: no child may start then. True begins a start that
  // started() ends; a stop meanwhile waits for it (up to the grace), so that the child it
  // starts is ended and waited for too.
  bool may_start();
  // The child started; false if the run is being ended, and the child is to be ended at once.
  bool started(pid_t child);
  // The start that may_start() allowed made no child.
  void start_failed();
  // The job's wait has seen the child end and is about to reap it.
  void reaped();
  // From the interrupt action: ends the child, if one runs, and waits for its end.
  void stop();

 private:
  std::chrono::milliseconds grace_;
  std::mutex mutex_;
  std::condition_variable start_ended_;
  pid_t child_ = -1;
  bool starting_ = false;
  bool stopping_ = false;
};

// Waits for `child` to end without reaping it. A wait that fails is an error about `name`.
Result<void> wait_for_child_end(pid_t child, const std::string& name);

// Waits for `child` to end and reaps it; gives its wait status. A wait that fails is an error
// about `name`.
Result<int> wait_for_child(pid_t child, const std::string& name);

// How a child that did not exit with 0 ended: "WHO exited with status N" or "WHO ended by
// signal N".
std::string child_ending(int status, std::string_view who);

}  // namespace platform
