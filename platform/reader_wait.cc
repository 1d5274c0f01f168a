#include "platform/reader_wait.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <thread>

#include "platform/interrupt.h"
#include "platform/printer_waits.h"

namespace platform {
namespace {

// How often a writer looks whether a reader has opened the pipe.
constexpr std::chrono::milliseconds kRetry{10};

bool is_named_pipe(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

}  // namespace

Result<int> open_for_writing(const std::string& path, int flags, mode_t mode,
                             const std::string& name, std::chrono::milliseconds notice) {
  if (!is_named_pipe(path)) {
    int fd = ::open(path.c_str(), flags, mode);
    if (fd < 0) return last_error("open", name);
    return fd;
  }
  // Without a reader a non-blocking open fails with ENXIO instead of waiting.
  auto tell_at = std::chrono::steady_clock::now() + notice;
  bool told = false;
  for (;;) {
    int fd = ::open(path.c_str(), flags | O_NONBLOCK, mode);
    if (fd >= 0) {
      if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (errno == EINTR) continue;
    if (errno != ENXIO) return last_error("open", name);
    if (int signal = interrupt_signal(); signal != 0) {
      return Error{"open", name, 0, "interrupted by signal " + std::to_string(signal)};
    }
    if (!told && std::chrono::steady_clock::now() >= tell_at) {
      tell_waiting(name + ": waiting for a program to read this named pipe");
      told = true;
    }
    std::this_thread::sleep_for(kRetry);
  }
}

}  // namespace platform
