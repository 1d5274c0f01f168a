#include "printfilter/linux_machine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/runtime_dir.h"
#include "printfilter/resident_service.h"

namespace printfilter {
namespace {

constexpr int kZenkoTimeoutSeconds = 10;

// In the second child: no terminal, no inherited descriptors but the listening socket.
void detach(int keep) {
  ::chdir("/");
  int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
  }
  if (keep > 3) ::close_range(3, static_cast<unsigned>(keep - 1), 0);
  ::close_range(static_cast<unsigned>(keep + 1), ~0U, 0);
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGHUP, SIG_IGN);
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGQUIT, SIG_IGN);
}

}  // namespace

LinuxMachine::LinuxMachine() {
  platform::Result<std::string> dir = platform::open_runtime_dir(platform::CreateDir::yes);
  if (!dir) return;
  dir_ = *dir;
  lock_ = ::open((*dir_ + "/lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock_ >= 0) {
    while (::flock(lock_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  platform::Result<platform::ResidentLink> link =
      platform::connect_resident(*dir_, platform::kResidentSocket);
  if (link) {
    link->set_timeout(kZenkoTimeoutSeconds);
    link_ = std::move(*link);
  }
}

LinuxMachine::~LinuxMachine() {
  link_.reset();
  if (lock_ >= 0) ::close(lock_);
}

std::optional<platform::Frame> LinuxMachine::ask(platform::FrameType type,
                                                 std::span<const std::uint8_t> payload) {
  if (!link_) return std::nullopt;
  platform::Result<platform::Frame> answer = link_->ask(type, payload);
  if (!answer) {
    // A copy that has gone counts as none.
    link_.reset();
    return std::nullopt;
  }
  return std::move(*answer);
}

Handler LinuxMachine::get_vector(std::uint8_t vector) {
  const std::uint8_t request[] = {vector};
  std::optional<platform::Frame> answer = ask(platform::FrameType::get_vector, request);
  if (!answer) return vector == kPrinterVector ? kStraightToPrinter : kNoHandler;
  return platform::get_u32(answer->payload);
}

void LinuxMachine::set_vector(std::uint8_t vector, Handler handler) {
  std::vector<std::uint8_t> request{vector};
  platform::put_u32(request, handler);
  ask(platform::FrameType::set_vector, request);
}

std::uint8_t LinuxMachine::first_byte_at(Handler handler) {
  std::vector<std::uint8_t> request;
  platform::put_u32(request, handler);
  std::optional<platform::Frame> answer = ask(platform::FrameType::first_byte, request);
  return answer && answer->payload.size() == 1 ? answer->payload[0] : 0;
}

std::optional<Handler> LinuxMachine::make_entry() {
  if (!dir_) return std::nullopt;
  link_.reset();
  platform::Result<platform::ResidentListener> listener = platform::ResidentListener::listen(*dir_);
  if (!listener) return std::nullopt;
  // Nothing buffered may come out twice.
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) {
    listener->remove_names();
    return std::nullopt;
  }
  if (child == 0) {
    ::setsid();
    pid_t resident = ::fork();
    if (resident != 0) ::_exit(resident < 0 ? 1 : 0);
    detach(listener->fd());
    serve_resident(*listener);
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    listener->remove_names();
    return std::nullopt;
  }
  listener->hand_over();
  platform::Result<platform::ResidentLink> link =
      platform::connect_resident(*dir_, platform::kResidentSocket);
  if (!link) {
    // Unreachable: take its name away, and it ends by itself.
    ::unlink((*dir_ + "/" + platform::kResidentSocket).c_str());
    return std::nullopt;
  }
  link->set_timeout(kZenkoTimeoutSeconds);
  link_ = std::move(*link);
  return kFilterEntry;
}

}  // namespace printfilter
