#include "platform/child_program.h"

#include <sys/wait.h>

#include <cerrno>

namespace platform {

ChildProgram::ChildProgram(std::string program, std::vector<std::string> arguments)
    : program_(std::move(program)), arguments_(std::move(arguments)) {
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
