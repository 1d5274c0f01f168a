/*
 * Wraps write and close so that failures come back as errors naming the target.
 */
#include "platform/file_descriptor_io.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

Result<void> write_all(int fd, std::span<const unsigned char> bytes, const std::string& target) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_error("write", target);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

Result<void> close_descriptor(int fd, const std::string& target) {
  // On Linux the descriptor is gone even after EINTR; a second close could hit another file's.
  if (::close(fd) != 0 && errno != EINTR) return last_error("close", target);
  return {};
}

}  // namespace platform
