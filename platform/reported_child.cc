/*
 * Starts a helper program, passes on what it says through a pipe and gives its wait status. The
 * pipe's end of file marks that the child's side is shut; the child is then waited for and
 * collected. A stop object, the caller's or one made here, is told of the start and the end, so
 * that it can end the child while it runs.
 */
#include "platform/reported_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/interrupt.h"
#include "platform/owned_descriptor.h"

namespace platform {
namespace {

// The parts of the run that the child takes, as plain values: between the fork and the exec it
// makes only system calls.
struct ChildSetUp {
  pid_t parent;
  int input;
  int output;
  int messages;
  std::optional<mode_t> file_mask;
  InheritedDescriptors inherited;

  void operator()() const {
    // Ends with the program that started it, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have gone before prctl took effect, and then no signal would come; the
    // changed parent shows it.
    if (::getppid() != parent) ::_exit(kCouldNotRun);
    if (input >= 0) ::dup2(input, STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    ::dup2(messages, STDERR_FILENO);
    // Comes after the dup2 calls, as it would close the descriptors they copy from.
    if (inherited == InheritedDescriptors::closed) ::close_range(3, ~0U, 0);
    if (file_mask) ::umask(*file_mask);
  }
};

}  // namespace

Result<int> run_reported_child(const std::string& program, const ReportedChild& child,
                               const std::function<void(std::string_view)>& said,
                               const std::string& name) {
  std::vector<std::string> arguments = {program};
  arguments.insert(arguments.end(), child.arguments.begin(), child.arguments.end());
  ChildProgram helper(program, std::move(arguments));
  int said_ends[2];
  if (::pipe2(said_ends, O_CLOEXEC) != 0) return last_error("pipe", name);
  OwnedDescriptor reading(said_ends[0]);
  OwnedDescriptor writing(said_ends[1]);
  OwnedDescriptor nowhere;
  if (child.output_to == ChildOutput::nowhere) {
    nowhere.reset(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (!nowhere) return last_error("open", "/dev/null");
  }
  int output = writing.get();
  if (child.output_to == ChildOutput::descriptor) output = child.output;
  if (child.output_to == ChildOutput::nowhere) output = nowhere.get();
  ChildSetUp set_up{.parent = ::getpid(),
                    .input = child.input,
                    .output = output,
                    .messages = writing.get(),
                    .file_mask = child.file_mask,
                    .inherited = child.inherited};
  std::optional<ChildStop> own_stop;
  // Declared after own_stop and so destroyed before it: the action holds a pointer to that stop.
  std::optional<InterruptAction> on_interrupt;
  ChildStop* stop = child.stop;
  if (!stop) {
    stop = &own_stop.emplace(child.grace);
    on_interrupt.emplace([stop] { stop->stop(); });
  }
  if (!stop->may_start()) return child.not_started;
  Result<pid_t> started = helper.start(set_up, name);
  if (!started) {
    stop->start_failed();
    return started.error();
  }
  pid_t pid = *started;
  if (!stop->started(pid)) ::kill(pid, SIGTERM);
  // While this copy of the write end is open, the read below would not see the end of file.
  writing.reset();
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(reading.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    said(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  reading.reset();
  if (Result<void> ended = wait_for_child_end(pid, name); !ended) return ended.error();
  // Told before wait_for_child collects the status: a collected pid may go to another process,
  // which a late signal would hit.
  stop->reaped();
  return wait_for_child(pid, name);
}

}  // namespace platform
