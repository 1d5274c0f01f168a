/*
 * Lets one user's jobs use a destination one at a time, through a locked file in that user's
 * private folder. The file's name comes from a device and inode; hold() opens the folder, then the
 * file, waits for the lock, and starts again if the name has meanwhile come to lead elsewhere.
 * release() removes the file before letting go, so a PrivateLock carries the folder, the name and
 * the descriptor together.
 */
#include "platform/printer/private_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/printer_waits.h"
#include "platform/private_folder.h"

namespace platform {
namespace {

std::string device_and_inode(const struct stat& info) {
  char text[48];
  std::snprintf(text, sizeof text, "%llx-%llx", static_cast<unsigned long long>(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  return text;
}

// A name too long to fit beside the rest is shortened to its FNV-1a hash.
std::string fitted(std::string_view base, std::size_t room) {
  if (base.size() <= room) return std::string(base);
  std::uint64_t hash = 14695981039346656037ULL;
  // Without the cast a char above 0x7f could be negative, and the lock's name would then differ
  // between platforms.
  for (char c : base) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

Error refused_lock(const std::string& path, const std::string& name, std::string why) {
  return Error{"open", name, 0, "cannot use the lock file " + path + ": " + std::move(why)};
}

void tell_no_private_folder(const Error& why) {
  tell_waiting(why.message() + "; this job goes on without the locks kept there");
}

}  // namespace

std::string private_lock_folder() {
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) {
    return std::string(dir) + "/laserkit";
  }
  // Root's under /run, where no other user can make it first and so keep root's jobs unlocked.
  if (::geteuid() == 0) return "/run/laserkit";
  return "/tmp/laserkit-" + std::to_string(::geteuid());
}

std::string printer_lock_name(const struct stat& printer) {
  return "printer-" + device_and_inode(printer) + ".lock";
}

std::string render_lock_name(const struct stat& folder, std::string_view base) {
  std::string start = "render-" + device_and_inode(folder) + "-";
  constexpr std::string_view kEnd = ".lock";
  // With device 0x803 and inode 0x1234 the start has 16 characters, so with a NAME_MAX of 255 a
  // base of up to 255 - 16 - 5 = 234 is kept whole. The longest start, 41, still leaves 209,
  // enough for the hash's 16 digits.
  return start + fitted(base, NAME_MAX - start.size() - kEnd.size()) + std::string(kEnd);
}

Result<PrivateLock> PrivateLock::hold(const std::string& entry, const std::string& name,
                                      ToldWait& wait) {
  std::string folder_path = private_lock_folder();
  Result<OwnedDescriptor> folder =
      open_private_folder(folder_path, CreateFolder::yes, "lock folder");
  if (!folder) {
    tell_no_private_folder(folder.error());
    return PrivateLock();
  }
  std::string path = folder_path + "/" + entry;
  for (;;) {
    // A link fails with ELOOP. A pipe without a reader fails with ENXIO instead of blocking; one
    // with a reader is caught by the check for a regular file below.
    OwnedDescriptor fd(::openat(folder->get(), entry.c_str(),
                                O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                                0600));
    if (!fd) {
      int code = errno;
      if (code == ELOOP) return refused_lock(path, name, "a symbolic link");
      if (code == ENXIO) return refused_lock(path, name, "a named pipe");
      Error failed = refused_lock(path, name, std::strerror(code));
      failed.code = code;
      return failed;
    }
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) return last_error("fstat", path);
    if (!S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid()) {
      return refused_lock(path, name, "not a regular file of this user's");
    }
    if (Result<void> held = hold_for_job(fd.get(), name, wait); !held) return held.error();
    // Say job B waits on inode 10 while A removes it, and C then makes inode 11 under the same
    // name: B would hold 10 and C 11, both at once. B sees the difference here and opens the name
    // again.
    struct stat named {};
    if (::fstatat(folder->get(), entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
      return PrivateLock(std::move(*folder), entry, std::move(fd));
    }
    // The job before removed the file once done: the lock is on a file no one else will open.
  }
}

// An empty fd_ means nothing is held, so a second call, or the destructor after one, cannot remove
// the next job's file.
void PrivateLock::release() {
  if (!fd_) return;
  ::unlinkat(folder_.get(), entry_.c_str(), 0);  // while held: the next job locks a new file
  fd_.reset();
  folder_.reset();
}

}  // namespace platform
