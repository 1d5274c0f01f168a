/*
 * Waits for an exclusive lock on a destination by trying again at short intervals, and tells the
 * user once if that takes long.
 */
#include "platform/destination_lock.h"

#include <sys/file.h>

#include <cerrno>
#include <thread>

#include "platform/printer_waits.h"

namespace platform {
namespace {

// How often a waiting program looks whether the job ahead has ended.
constexpr std::chrono::milliseconds kRetry{5};

}  // namespace

Result<void> hold_for_job(int fd, const std::string& name, std::chrono::milliseconds notice) {
  auto tell_at = std::chrono::steady_clock::now() + notice;
  bool told = false;
  for (;;) {
    // A blocking flock would leave no chance to give the notice while waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {};
    if (errno == EINTR) continue;
    // The file system cannot lock, which counts as success.
    if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return {};
    if (errno != EWOULDBLOCK) return last_error("flock", name);
    if (!told && std::chrono::steady_clock::now() >= tell_at) {
      tell_waiting(name + ": waiting for another job on this printer to end");
      told = true;
    }
    std::this_thread::sleep_for(kRetry);
  }
}

}  // namespace platform
