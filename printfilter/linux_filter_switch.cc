#include "printfilter/linux_filter_switch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/owned_descriptor.h"
#include "platform/told_wait.h"
#include "printfilter/resident/server.h"
#include "printfilter/resident/transport.h"

namespace printfilter {
namespace {

using platform::Error;
using platform::Result;

// ZENKO runs in one directory take turns on this lock; it holds the process id of the run whose
// turn it is.
constexpr const char* kTurnsLock = "lock";
constexpr std::chrono::milliseconds kTurnRetry{50};
// What the resident copy writes on its readiness pipe once it serves.
constexpr char kServing = '\0';

Error starting(const Error& why) {
  return Error{why.call, "cannot start the resident copy: " + why.target, why.code, why.detail};
}

Error not_started(std::string why) {
  return Error{"start", "cannot start the resident copy", 0, std::move(why)};
}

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

void write_text(int fd, const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    ssize_t wrote = ::write(fd, text.data() + at, text.size() - at);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    at += static_cast<std::size_t>(wrote);
  }
}

// What a run that waits its turn says it waits for: the run whose process id the lock holds.
std::string turn_holder(int turns) {
  char text[24] = {};
  ssize_t got = ::pread(turns, text, sizeof text - 1, 0);
  long holder = got > 0 ? std::atol(text) : 0;
  return "waiting for the run of ZENKO before this one" +
         (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) + " to finish";
}

std::string read_all(int fd) {
  std::string text;
  char chunk[512];
  for (;;) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(chunk, static_cast<std::size_t>(got));
  }
}

}  // namespace

LinuxFilterSwitch::LinuxFilterSwitch(resident::Notice notice, resident::CreateDir create)
    : notice_(std::move(notice)), path_(resident::runtime_dir_path()) {
  open_directory(create);
  if (!dir_) return;
  Result<std::optional<resident::ResidentClient>> found =
      resident::ResidentClient::find(*dir_, notice_);
  if (!found) {
    find_error_ = found.error();
  } else if (*found) {
    client_ = std::move(**found);
  }
}

void LinuxFilterSwitch::open_directory(resident::CreateDir create) {
  // A run that stops the resident copy removes the directory when its turn ends; one that waited
  // for that turn starts again in a directory that is there.
  for (;;) {
    Result<resident::RuntimeDir> dir = resident::RuntimeDir::open(create);
    if (!dir) {
      dir_error_ = Error{dir.error().call, "cannot use the runtime directory " + dir.error().target,
                         dir.error().code, dir.error().detail};
      // Asked only for the status, a directory that is there but cannot be used is said here.
      bool missing = dir.error().code == ENOENT;
      if (create == resident::CreateDir::no && !missing && notice_) notice_(dir_error_->message());
      return;
    }
    dir_ = std::move(*dir);
    if (Result<void> turn = take_turn(); !turn) {
      // A signal is ending the run: it goes no further without its turn.
      dir_error_ = turn.error();
      turns_.reset();
      dir_.reset();
      return;
    }
    if (!dir_->removed()) return;
    turns_.reset();
    dir_.reset();
  }
}

// The connection ends before the turn is given up, so that the next run finds it gone.
LinuxFilterSwitch::~LinuxFilterSwitch() { client_.reset(); }

Result<void> LinuxFilterSwitch::take_turn() {
  turns_.reset(::openat(dir_->fd(), kTurnsLock, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!turns_) return {};
  platform::ToldWait wait(path_, notice_);
  while (::flock(turns_.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return {};
    if (wait.delay_over()) wait.tell(turn_holder(turns_.get()));
    if (Result<void> paused = wait.pause(kTurnRetry); !paused) return paused;
  }
  // For a run that waits its turn meanwhile, which reads it again at each look: written over
  // the number before, then cut to its length, so that no look finds the file empty. A file
  // that cannot be written only leaves it without the number.
  std::string pid = std::to_string(::getpid()) + "\n";
  if (ssize_t wrote = ::pwrite(turns_.get(), pid.data(), pid.size(), 0); wrote > 0) {
    [[maybe_unused]] int cut = ::ftruncate(turns_.get(), wrote);
  }
  return {};
}

std::optional<pid_t> LinuxFilterSwitch::resident_pid() const {
  if (!client_) return std::nullopt;
  return client_->pid();
}

Result<FilterStatus> LinuxFilterSwitch::status() {
  // A directory that cannot be used holds no copy that this run could reach; a run that a
  // signal ends while it waits for its turn says so.
  if (!dir_) {
    if (dir_error_ && dir_error_->code == EINTR) return *dir_error_;
    return FilterStatus::not_installed;
  }
  if (find_error_) return *find_error_;
  if (!client_) return FilterStatus::not_installed;
  Result<bool> on = client_->filter_on();
  if (!on) {
    if (on.error().code == EINTR) return on.error();
    // A copy that fails to answer has gone: it counts as none from then on.
    client_.reset();
    return FilterStatus::not_installed;
  }
  return *on ? FilterStatus::on : FilterStatus::off;
}

Result<void> LinuxFilterSwitch::switch_filter(bool on) {
  if (!client_) return Error{"switch", "the resident copy", 0, "none is running"};
  Result<void> switched = client_->switch_filter(on);
  if (!switched) client_.reset();
  return switched;
}

Result<void> LinuxFilterSwitch::install() {
  if (!dir_) return *dir_error_;
  client_.reset();
  // Never a second copy beside one that lives.
  Result<resident::ResidentLock> lock = resident::ResidentLock::take(*dir_);
  if (!lock) return starting(lock.error());
  Result<resident::Listener> listener = resident::Listener::listen(*dir_);
  if (!listener) return starting(listener.error());
  // The copy says on this pipe that it serves, or why it cannot.
  int ready_ends[2];
  if (::pipe2(ready_ends, O_CLOEXEC) != 0) {
    listener->remove_name();
    return starting(platform::last_error("pipe", dir_->path()));
  }
  platform::OwnedDescriptor ready_to_read(ready_ends[0]);
  platform::OwnedDescriptor ready_to_write(ready_ends[1]);
  const int ready = ready_to_write.get();
  // Nothing buffered may come out twice.
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) {
    Error failure = starting(platform::last_error("fork", dir_->path()));
    listener->remove_name();
    return failure;
  }
  if (child == 0) {
    ready_to_read.reset();
    ::setsid();
    pid_t copy = ::fork();
    if (copy < 0) write_text(ready, std::string("fork: ") + std::strerror(errno));
    if (copy != 0) ::_exit(copy < 0 ? 1 : 0);
    if (Result<void> recorded = lock->record(::getpid()); !recorded) {
      write_text(ready,
                 dir_->path() + "/" + resident::kResidentLock + ": " + recorded.error().reason());
      ::_exit(1);
    }
    detach({listener->fd(), lock->fd(), dir_->fd(), ready});
    write_text(ready, std::string(1, kServing));
    ready_to_write.reset();
    resident::serve_resident(*listener, *dir_);
    ::_exit(0);
  }
  ready_to_write.reset();
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  std::string said = read_all(ready_to_read.get());
  ready_to_read.reset();
  if (said.empty() || said.front() != kServing) {
    listener->remove_name();
    return not_started(said.empty() ? "it ended as it started" : said);
  }
  // The copy holds the socket and the lock from now on.
  listener->hand_over();
  Result<std::optional<resident::ResidentClient>> found =
      resident::ResidentClient::find(*dir_, notice_);
  if (!found || !*found) {
    // Unreachable: take its name away, and it ends by itself.
    ::unlinkat(dir_->fd(), resident::kResidentSocket, 0);
    return not_started(found ? "it does not answer" : found.error().message());
  }
  client_ = std::move(**found);
  return {};
}

Result<LinuxFilterSwitch::Stopped> LinuxFilterSwitch::stop() {
  Stopped stopped;
  if (!dir_) {
    if (dir_error_->code == ENOENT) return stopped;
    if (dir_error_->code == EINTR) return *dir_error_;
    // What is wrong with it has been said.
    return Error{"stop", path_, 0, "a runtime directory that cannot be used"};
  }
  if (find_error_) return *find_error_;
  Result<std::optional<pid_t>> living = resident::living_resident(*dir_);
  if (!living) return living.error();
  stopped.process = *living;
  if (stopped.process) {
    // Without its name the copy ends at its next look, which the connection's end brings at once.
    if (::unlinkat(dir_->fd(), resident::kResidentSocket, 0) != 0 && errno != ENOENT) {
      return platform::last_error("unlink", path_ + "/" + resident::kResidentSocket);
    }
    client_.reset();
    platform::ToldWait wait(path_, notice_);
    for (;;) {
      living = resident::living_resident(*dir_);
      if (!living) return living.error();
      if (!*living) break;
      wait.tell("waiting for the resident print filter (process " +
                std::to_string(*stopped.process) + "), which does not answer");
      if (Result<void> paused = wait.pause(kTurnRetry); !paused) return paused.error();
    }
  }
  remove_directory(stopped);
  return stopped;
}

// What a copy leaves, then the directory itself unless it holds files of others or its name
// now leads elsewhere.
void LinuxFilterSwitch::remove_directory(Stopped& stopped) {
  for (const char* name : {resident::kResidentSocket, resident::kResidentLock, kTurnsLock}) {
    ::unlinkat(dir_->fd(), name, 0);
  }
  struct stat opened {};
  struct stat named {};
  if (::fstat(dir_->fd(), &opened) != 0 || opened.st_nlink == 0) return;
  if (::lstat(path_.c_str(), &named) != 0) {
    if (errno != ENOENT) stopped.directory_kept = std::strerror(errno);
    return;
  }
  if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
    stopped.directory_kept = "its name leads to another directory now";
  } else if (::rmdir(path_.c_str()) != 0) {
    stopped.directory_kept = std::strerror(errno);
  }
}

}  // namespace printfilter
