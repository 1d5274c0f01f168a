/*
 * Finds and opens the user's runtime directory and handles the lock file in it. The directory's
 * descriptor is the base for opening the lock, so a later rename does not lead elsewhere; the path
 * serves for messages. A starter calls take() and then record(), and living_resident() tests that
 * lock from outside and reads the recorded process id.
 */
#include "printfilter/resident/runtime_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/private_folder.h"

namespace printfilter::resident {
namespace {

using platform::last_error;

// An empty path comes back as it is, and so does a relative one when the current directory cannot
// be had.
std::string absolute(std::string path) {
  if (path.empty() || path.front() == '/') return path;
  char* here = ::getcwd(nullptr, 0);
  if (!here) return path;
  std::string whole = std::string(here) + "/" + path;
  std::free(here);
  return whole;
}

// The zeroed start and length mean the whole file, however long it grows. Open file description
// locks also need l_pid to be zero.
flock whole_file(short type) {
  flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

}  // namespace

bool lacks_resources(int code) {
  return code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM;
}

std::string runtime_dir_path() {
  // A variable that is set but empty counts as not set.
  if (const char* dir = std::getenv("ZENKO_RUNTIME_DIR"); dir && *dir) return absolute(dir);
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) {
    return absolute(std::string(dir) + "/zenko");
  }
  return "/tmp/zenko-" + std::to_string(::geteuid());
}

platform::Result<RuntimeDir> RuntimeDir::open(CreateDir create) {
  std::string path = runtime_dir_path();
  platform::Result<platform::OwnedDescriptor> fd = platform::open_private_folder(
      path, create == CreateDir::yes ? platform::CreateFolder::yes : platform::CreateFolder::no,
      "runtime directory");
  if (!fd) return fd.error();
  return RuntimeDir(fd->release(), path);
}

std::string RuntimeDir::through_descriptor(const char* entry) const {
  return "/proc/self/fd/" + std::to_string(fd_.get()) + "/" + entry;
}

bool RuntimeDir::removed() const {
  struct stat info {};
  // An open descriptor keeps a deleted directory's inode, whose link count is then 0.
  return ::fstat(fd_.get(), &info) != 0 || info.st_nlink == 0;
}

platform::Result<std::optional<pid_t>> living_resident(const RuntimeDir& dir) {
  std::string name = dir.path() + "/" + kResidentLock;
  platform::OwnedDescriptor fd(
      ::openat(dir.fd(), kResidentLock, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    // Other failures, such as a missing file or a symbolic link, mean that no copy lives.
    if (!lacks_resources(errno)) return std::optional<pid_t>();
    return last_error("open", name);
  }
  flock held = whole_file(F_WRLCK);
  std::optional<pid_t> pid;
  if (::fcntl(fd.get(), F_OFD_GETLK, &held) != 0) return last_error("lock", name);
  // The kernel sets F_UNLCK when nothing conflicts. It gives no owner's process id for this kind
  // of lock, so the id is read from the file; 0 means held but not yet recorded.
  if (held.l_type != F_UNLCK) {
    char text[24] = {};
    ssize_t got = ::pread(fd.get(), text, sizeof text - 1, 0);
    pid = got > 0 ? static_cast<pid_t>(std::atol(text)) : 0;
  }
  return pid;
}

platform::Result<ResidentLock> ResidentLock::take(const RuntimeDir& dir) {
  int fd = ::openat(dir.fd(), kResidentLock, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  std::string name = dir.path() + "/" + kResidentLock;
  if (fd < 0) return last_error("open", name);
  ResidentLock lock(fd);
  flock taken = whole_file(F_WRLCK);
  if (::fcntl(fd, F_OFD_SETLK, &taken) != 0) return last_error("lock", name);
  // Emptied only once the lock is held; earlier, this would wipe out the process id of a living
  // copy.
  if (::ftruncate(fd, 0) != 0) return last_error("ftruncate", name);
  return lock;
}

platform::Result<void> ResidentLock::record(pid_t pid) {
  std::string text = std::to_string(pid) + "\n";
  if (::pwrite(fd_.get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
    return last_error("write", kResidentLock);
  }
  return {};
}

}  // namespace printfilter::resident
