#pragma once

#include <sys/types.h>
#include <unistd.h>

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

// Waits for `child` to end and reaps it; gives its wait status. A wait that fails is an error
// about `name`.
Result<int> wait_for_child(pid_t child, const std::string& name);

// How a child that did not exit with 0 ended: "WHO exited with status N" or "WHO ended by
// signal N".
std::string child_ending(int status, std::string_view who);

}  // namespace platform
