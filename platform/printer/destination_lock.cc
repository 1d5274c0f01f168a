#include "platform/printer/destination_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/printer_waits.h"
#include "platform/user_name.h"

namespace platform {
namespace {

// How often a waiting program looks whether the job ahead has ended.
constexpr std::chrono::milliseconds kRetry{5};

enum class Attempt { held, busy, unlockable, failed };

struct flock whole_file(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

bool no_locks_here(int error) { return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP; }

// A write lock where the descriptor allows one, else flock(2).
Attempt try_hold(int fd, bool& by_flock) {
  if (!by_flock) {
    struct flock lock = whole_file(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return Attempt::held;
    if (errno == EAGAIN || errno == EACCES || errno == EINTR) return Attempt::busy;
    if (no_locks_here(errno)) return Attempt::unlockable;
    if (errno != EBADF) return Attempt::failed;
    by_flock = true;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Attempt::held;
  if (errno == EWOULDBLOCK || errno == EINTR) return Attempt::busy;
  if (no_locks_here(errno)) return Attempt::unlockable;
  return Attempt::failed;
}

std::string user_of_process(long pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Uid:", 0) != 0) continue;
    std::istringstream fields(line.substr(4));
    uid_t uid = 0;
    if (!(fields >> uid)) break;
    return user_name(uid);
  }
  return {};
}

// Why the lock file could not be opened, naming its owner where it is another user's.
Error lock_file_error(const std::string& path, const std::string& name) {
  int code = errno;
  if (code == ENOENT || code == ENOTDIR) return Error{"open", name, code, {}};
  std::string detail = "cannot open its lock file " + path + ": " + std::strerror(code);
  struct stat info {};
  if (code == EACCES && ::stat(path.c_str(), &info) == 0 && info.st_uid != ::geteuid()) {
    detail += " (it belongs to user " + user_name(info.st_uid) + ")";
  }
  return Error{"open", name, code, detail};
}

// The process that holds a read lock of fcntl(2) on the file, from the kernel's list of locks;
// 0 when it does not say (a lock of an open file description).
long read_lock_holder(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return 0;
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, where;
    long pid = 0;
    if (!(fields >> number >> kind) || kind == "->") continue;  // one waiting for a lock
    if (!(fields >> advisory >> mode >> pid >> where)) continue;
    if (where == file && kind != "FLOCK" && mode == "READ" && pid > 0) return pid;
  }
  return 0;
}

// What the job waits for: another job, or a reader that holds a read lock.
std::string waited_for(int fd, const std::string& name, bool by_flock) {
  struct flock lock = whole_file(F_WRLCK);
  if (by_flock || ::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_RDLCK) {
    return name + ": waiting for another job on this printer to end";
  }
  if (long pid = read_lock_holder(fd); pid > 0) {
    std::string user = user_of_process(pid);
    return name + ": waiting for process " + std::to_string(pid) +
           (user.empty() ? "" : " of user " + user) + " to give up its read lock on this printer";
  }
  return name + ": waiting for another program to give up its read lock on this printer";
}

}  // namespace

Result<void> hold_for_job(int fd, const std::string& name, std::chrono::milliseconds notice) {
  auto tell_at = std::chrono::steady_clock::now() + notice;
  bool told = false;
  bool by_flock = false;
  for (;;) {
    switch (try_hold(fd, by_flock)) {
      case Attempt::held:
      case Attempt::unlockable:
        return {};
      case Attempt::failed:
        return last_error(by_flock ? "flock" : "fcntl", name);
      case Attempt::busy:
        break;
    }
    if (!told && std::chrono::steady_clock::now() >= tell_at) {
      tell_waiting(waited_for(fd, name, by_flock));
      told = true;
    }
    std::this_thread::sleep_for(kRetry);
  }
}

Result<OwnedDescriptor> hold_lock_file_for_job(const std::string& path, const std::string& name,
                                               std::chrono::milliseconds notice) {
  OwnedDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0222));
  if (!fd) return lock_file_error(path, name);
  if (Result<void> held = hold_for_job(fd.get(), name, notice); !held) return held.error();
  return fd;
}

}  // namespace platform
