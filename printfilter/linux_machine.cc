#include "printfilter/linux_machine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "printfilter/resident/server.h"
#include "printfilter/resident/transport.h"

namespace printfilter {
namespace {

using resident::kFilterEntry;
using resident::kNoHandler;
using resident::kStraightToPrinter;

// ZENKO runs in one directory take turns on this lock.
constexpr const char* kTurnsLock = "lock";

// In the resident copy: no terminal, no inherited descriptors but those it keeps.
void detach(std::initializer_list<int> keep) {
  int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
  }
  for (int fd = 3; fd < 1024; ++fd) {
    if (std::find(keep.begin(), keep.end(), fd) == keep.end()) ::close(fd);
  }
  ::close_range(1024, ~0U, 0);
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGHUP, SIG_IGN);
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGQUIT, SIG_IGN);
  // Out of the way of an unmount; it reaches its directory through a descriptor, so staying put
  // when "/" cannot be entered changes nothing else.
  if (::chdir("/") != 0) return;
}

}  // namespace

LinuxMachine::LinuxMachine(resident::Notice notice, resident::CreateDir create)
    : notice_(std::move(notice)) {
  platform::Result<resident::RuntimeDir> dir = resident::RuntimeDir::open(create);
  if (!dir) {
    bool missing = create == resident::CreateDir::no && dir.error().code == ENOENT;
    if (notice_ && !missing) notice_("cannot use the runtime directory " + dir.error().message());
    return;
  }
  dir_ = std::move(*dir);
  turns_ = ::openat(dir_->fd(), kTurnsLock, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (turns_ >= 0) {
    while (::flock(turns_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  platform::Result<std::optional<resident::ResidentClient>> found =
      resident::ResidentClient::find(*dir_, notice_);
  if (found && *found) client_ = std::move(**found);
}

LinuxMachine::~LinuxMachine() {
  client_.reset();
  if (turns_ >= 0) ::close(turns_);
}

template <typename T>
std::optional<T> LinuxMachine::answered(platform::Result<T> answer) {
  if (!answer) {
    client_.reset();
    return std::nullopt;
  }
  return std::move(*answer);
}

Handler LinuxMachine::get_vector(std::uint8_t vector) {
  std::optional<Handler> handler;
  if (client_) handler = answered(client_->get_vector(vector));
  if (!handler) return vector == kPrinterVector ? kStraightToPrinter : kNoHandler;
  return *handler;
}

void LinuxMachine::set_vector(std::uint8_t vector, Handler handler) {
  if (client_ && !client_->set_vector(vector, handler)) client_.reset();
}

std::uint8_t LinuxMachine::first_byte_at(Handler handler) {
  std::optional<std::uint8_t> byte;
  if (client_) byte = answered(client_->first_byte_at(handler));
  return byte.value_or(0);
}

std::optional<Handler> LinuxMachine::make_entry() {
  if (!dir_) return std::nullopt;
  client_.reset();
  // Never a second copy beside one that lives.
  platform::Result<resident::ResidentLock> lock = resident::ResidentLock::take(*dir_);
  if (!lock) {
    if (notice_) notice_("cannot start the resident copy: " + lock.error().message());
    return std::nullopt;
  }
  platform::Result<resident::Listener> listener = resident::Listener::listen(*dir_);
  if (!listener) {
    if (notice_) notice_("cannot start the resident copy: " + listener.error().message());
    return std::nullopt;
  }
  // Nothing buffered may come out twice.
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) {
    listener->remove_name();
    return std::nullopt;
  }
  if (child == 0) {
    ::setsid();
    pid_t copy = ::fork();
    if (copy != 0) ::_exit(copy < 0 || !lock->record(copy) ? 1 : 0);
    detach({listener->fd(), lock->fd(), dir_->fd()});
    resident::serve_resident(*listener, *dir_);
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    listener->remove_name();
    return std::nullopt;
  }
  // The copy holds the socket and the lock from now on.
  listener->hand_over();
  platform::Result<std::optional<resident::ResidentClient>> found =
      resident::ResidentClient::find(*dir_, notice_);
  if (!found || !*found) {
    // Unreachable: take its name away, and it ends by itself.
    ::unlinkat(dir_->fd(), resident::kResidentSocket, 0);
    return std::nullopt;
  }
  client_ = std::move(**found);
  return kFilterEntry;
}

}  // namespace printfilter
