/*
 * Opens an output for writing, and for a named pipe tries again and again until a reader has it
 * open. Doing the waiting here, and not inside open(2), lets the wait be announced and broken off.
 */
#include "platform/reader_wait.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/guarded_path.h"
#include "platform/told_wait.h"

namespace platform {
namespace {

// How often a writer looks whether a reader has opened the pipe.
constexpr std::chrono::milliseconds kRetry{10};

// A path that cannot be looked at, such as a file not made yet, counts as no pipe and takes the
// plain open.
bool is_named_pipe(const std::string& path) {
  Result<struct stat> info = stat_guarded(path);
  return info && S_ISFIFO(info->st_mode);
}

Result<OwnedDescriptor> open_named(const std::string& path, int flags, mode_t mode,
                                   const std::string& name) {
  Result<int> fd = open_guarded(path, flags, mode);
  if (!fd) return Error{fd.error().call, name, fd.error().code, fd.error().detail};
  return OwnedDescriptor(*fd);
}

}  // namespace

Result<OwnedDescriptor> open_for_writing(const std::string& path, int flags, mode_t mode,
                                         const std::string& name,
                                         std::chrono::milliseconds notice) {
  if (!is_named_pipe(path)) return open_named(path, flags, mode, name);
  // Without a reader a non-blocking open fails with ENXIO instead of waiting.
  ToldWait wait(name, notice);
  for (;;) {
    Result<OwnedDescriptor> fd = open_named(path, flags | O_NONBLOCK, mode, name);
    if (fd) {
      // Non-blocking mode served the open; it stays on just when the caller's flags asked for it.
      if (!(flags & O_NONBLOCK))
        ::fcntl(fd->get(), F_SETFL, ::fcntl(fd->get(), F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (fd.error().code == EINTR) continue;
    if (fd.error().code != ENXIO) return fd.error();
    wait.tell(name + ": waiting for a program to read this named pipe");
    if (Result<void> paused = wait.pause(kRetry); !paused) return paused.error();
  }
}

}  // namespace platform
