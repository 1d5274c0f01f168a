#include "platform/printer/pclrender_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/child_program.h"
#include "platform/interrupt.h"
#include "platform/owned_descriptor.h"

namespace platform {
namespace {

constexpr const char* kProgramVariable = "LASERKIT_PCLRENDER";
constexpr const char* kProgramName = "pclrender";

}  // namespace

std::string pclrender_program() {
  const char* set = std::getenv(kProgramVariable);
  if (set && *set) return set;
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    std::filesystem::path beside = self.parent_path() / kProgramName;
    if (::access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  return kProgramName;
}

std::string pclrender_not_run(const std::string& program) {
  return program + " could not be run (set " + kProgramVariable + ")";
}

Result<int> run_pclrender(const std::string& program, const PclrenderRun& run,
                          const std::function<void(std::string_view)>& said,
                          const std::string& name) {
  std::vector<std::string> arguments = {program};
  arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
  ChildProgram pclrender(program, std::move(arguments));
  int said_ends[2];
  if (::pipe2(said_ends, O_CLOEXEC) != 0) return last_error("pipe", name);
  OwnedDescriptor reading(said_ends[0]);
  OwnedDescriptor writing(said_ends[1]);
  ChildStop stop(run.grace);
  InterruptAction on_interrupt([&stop] { stop.stop(); });
  if (!stop.may_start()) return Error{"render", name, 0, "not drawn: the run was interrupted"};
  pid_t parent = ::getpid();
  Result<pid_t> started = pclrender.start(
      [parent, input = run.input, output = run.output, messages = writing.get()] {
        // Ends with the program that started it, however that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(kCouldNotRun);
        if (input >= 0) ::dup2(input, STDIN_FILENO);
        ::dup2(output >= 0 ? output : messages, STDOUT_FILENO);
        ::dup2(messages, STDERR_FILENO);
      },
      name);
  if (!started) return started.error();
  pid_t child = *started;
  if (!stop.started(child)) ::kill(child, SIGTERM);
  writing.reset();
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(reading.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    said(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  reading.reset();
  if (Result<void> ended = wait_for_child_end(child, name); !ended) return ended.error();
  stop.reaped();
  return wait_for_child(child, name);
}

}  // namespace platform
