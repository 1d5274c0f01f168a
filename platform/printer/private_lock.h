#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/owned_descriptor.h"
#include "platform/printer/destination_lock.h"
#include "platform/result.h"

namespace platform {

// Where this user's own locks live: $XDG_RUNTIME_DIR/laserkit, else /run/laserkit for root and
// /tmp/laserkit-UID for others. Used only as a private folder (see private_folder.h), made when
// missing.
std::string private_lock_folder();

// The name of the lock for the printer file or device `printer` (from its fstat), and for the
// output `base` in the folder `folder` of a pdf: or png: destination.
std::string printer_lock_name(const struct stat& printer);
std::string render_lock_name(const struct stat& folder, std::string_view base);

// A lock of this user's own for one job: a file of that name in the private folder, which no
// other user can plant, open or lock. Opened without following a link or blocking, and used
// only as a regular file of this user's; held by a write lock of fcntl(2) and removed by the
// job that holds it, when it gives it up. A job that finds, once it holds the lock, that the
// name no longer leads to the file it locked (the job before removed it) starts again, so
// that removing never lets two jobs in at once. Jobs of other users are not held by it.
class PrivateLock {
 public:
  // An empty lock, holding nothing.
  PrivateLock() = default;
  // Waits for the lock `entry` of the private folder, saying so as `wait` says (see
  // destination_lock.h). When the private folder cannot be used, says why and gives an empty
  // lock: the job goes on without it. `name` names the destination in messages.
  static Result<PrivateLock> hold(const std::string& entry, const std::string& name,
                                  ToldWait& wait);
  ~PrivateLock() { release(); }
  PrivateLock(PrivateLock&&) = default;
  PrivateLock& operator=(PrivateLock&& other) noexcept {
    if (this != &other) {
      release();
      folder_ = std::move(other.folder_);
      entry_ = std::move(other.entry_);
      fd_ = std::move(other.fd_);
    }
    return *this;
  }

  bool held() const { return static_cast<bool>(fd_); }
  // Removes the lock's file and gives the lock up; the next job may go on.
  void release();

 private:
  PrivateLock(OwnedDescriptor folder, std::string entry, OwnedDescriptor fd)
      : folder_(std::move(folder)), entry_(std::move(entry)), fd_(std::move(fd)) {}

  OwnedDescriptor folder_;
  std::string entry_;
  OwnedDescriptor fd_;
};

}  // namespace platform
