#pragma once

// The user's private directory for the resident print filter, and the lock by which the
// resident copy shows that it lives.

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/owned_descriptor.h"
#include "platform/result.h"

namespace printfilter::resident {

// $ZENKO_RUNTIME_DIR when set, else $XDG_RUNTIME_DIR/zenko, else /tmp/zenko-UID; a relative
// name is taken from the current directory and made absolute.
std::string runtime_dir_path();

enum class CreateDir { no, yes };

// No descriptor or memory to be had for a file or a connection: a want of the moment, which
// says nothing about whether the resident copy lives.
bool lacks_resources(int code);

// The runtime directory, opened once without following a link, checked on the open descriptor
// (a directory owned by this user with no access for anyone else) and used through it.
class RuntimeDir {
 public:
  // With CreateDir::yes a missing directory is made, mode 0700. A failure says what was wrong
  // with which directory.
  static platform::Result<RuntimeDir> open(CreateDir create);

  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }
  // A name for `entry` in this directory that leads through the open descriptor, for the calls
  // that take only a path (bind, connect).
  std::string through_descriptor(const char* entry) const;
  // Whether the directory has been removed.
  bool removed() const;

 private:
  RuntimeDir(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  platform::OwnedDescriptor fd_;
  std::string path_;
};

// The resident copy holds a write lock on this file for as long as it lives, and the file holds
// its process id.
inline constexpr const char* kResidentLock = "resident.lock";

// The process id of the resident copy that lives in `dir`, or nothing when none does (a lock
// that is not there or not a file); an error when it cannot be looked at for want of resources.
// Looks without taking the lock, so it never stands in the way of one.
platform::Result<std::optional<pid_t>> living_resident(const RuntimeDir& dir);

// The lock for a resident copy about to start, taken without waiting: fails (EAGAIN) while a
// copy lives. The copy keeps it by inheriting the descriptor; closing it here then leaves it
// held.
class ResidentLock {
 public:
  static platform::Result<ResidentLock> take(const RuntimeDir& dir);

  // Records the process id of the copy that holds the lock.
  platform::Result<void> record(pid_t pid);
  int fd() const { return fd_.get(); }

 private:
  explicit ResidentLock(int fd) : fd_(fd) {}
  platform::OwnedDescriptor fd_;
};

}  // namespace printfilter::resident
