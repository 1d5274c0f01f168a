#include "platform/printer/destination_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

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

// Whether what stands in the way of a write lock on `fd` is only read locks: a read lock would
// be granted.
bool only_read_locks(int fd) {
  struct flock lock = whole_file(F_WRLCK);
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_RDLCK) return false;
  struct flock reading = whole_file(F_RDLCK);
  return ::fcntl(fd, F_OFD_GETLK, &reading) == 0 && reading.l_type == F_UNLCK;
}

// Whether one of the "lock:" lines of /proc/PID/fdinfo/FD is a read lock of an open file
// description on `file` ("MAJOR:MINOR:INODE" as the kernel writes it).
bool holds_read_lock(const std::string& fdinfo, const std::string& file) {
  std::ifstream info(fdinfo);
  std::string line;
  while (std::getline(info, line)) {
    if (line.rfind("lock:", 0) != 0) continue;
    std::istringstream fields(line.substr(5));
    std::string number, kind, advisory, mode, pid, where;
    if (fields >> number >> kind >> advisory >> mode >> pid >> where && kind == "OFDLCK" &&
        mode == "READ" && where == file) {
      return true;
    }
  }
  return false;
}

// The process that holds an open file description's read lock on the file, which the kernel
// names by no process: the first whose open files, where they can be read, show the lock.
long open_description_holder(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return 0;
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  std::unique_ptr<DIR, int (*)(DIR*)> processes(::opendir("/proc"), ::closedir);
  if (!processes) return 0;
  while (const dirent* process = ::readdir(processes.get())) {
    long pid = std::atol(process->d_name);
    if (pid <= 0 || pid == ::getpid()) continue;
    std::string folder = "/proc/" + std::to_string(pid) + "/fdinfo";
    std::unique_ptr<DIR, int (*)(DIR*)> descriptors(::opendir(folder.c_str()), ::closedir);
    if (!descriptors) continue;
    while (const dirent* descriptor = ::readdir(descriptors.get())) {
      if (descriptor->d_name[0] == '.') continue;
      if (holds_read_lock(folder + "/" + descriptor->d_name, file)) return pid;
    }
  }
  return 0;
}

// Who holds the read lock that stands in the way: "process 4242 of user eve", where the system
// tells.
std::string read_lock_holder(int fd) {
  struct flock lock = whole_file(F_WRLCK);
  long pid = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_pid > 0 ? lock.l_pid : 0;
  if (pid == 0) pid = open_description_holder(fd);
  if (pid == 0) return "another program";
  std::string user = user_of_process(pid);
  return "process " + std::to_string(pid) + (user.empty() ? "" : " of user " + user);
}

}  // namespace

Result<void> hold_for_job(int fd, const std::string& name, std::chrono::milliseconds notice) {
  ToldWait wait(name, notice);
  return hold_for_job(fd, name, wait);
}

Result<void> hold_for_job(int fd, const std::string& name, ToldWait& wait) {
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
    // A reader's lock would hold every job for as long as the reader likes.
    if (wait.delay_over() && !by_flock && only_read_locks(fd)) {
      wait.tell(name + ": " + read_lock_holder(fd) +
                " holds a read lock on this printer; going on without the printer's lock");
      return {};
    }
    wait.tell(name + ": waiting for another job on this printer to end");
    if (Result<void> paused = wait.pause(kRetry); !paused) return paused.error();
  }
}

}  // namespace platform
