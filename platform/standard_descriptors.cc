#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

void fill_closed_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    int filled = fd == STDIN_FILENO ? ::open("/dev/null", O_RDONLY) : ::open("/dev/full", O_WRONLY);
    if (filled == -1) filled = ::open("/dev/null", O_RDWR);
    // The lowest free number is taken, which is this one; anything else leaves the rest open.
    if (filled != fd) return;
  }
}

}  // namespace platform
