/*
 * Copies standard input to a descriptor in blocks of up to 64 KiB, until read returns 0 or a call
 * fails.
 */
#include "platform/spooled_input.h"

#include <unistd.h>

#include <cerrno>
#include <span>

#include "platform/file_descriptor_io.h"

namespace platform {

Result<void> spool_standard_input(int copy, const std::string& copy_name) {
  unsigned char buffer[64 * 1024];
  for (;;) {
    ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return last_error("read", "standard input");
    if (got == 0) return {};
    // A pipe can give less than a full buffer, so just the `got` bytes are passed on.
    std::span<const unsigned char> bytes(buffer, static_cast<std::size_t>(got));
    if (auto wrote = write_all(copy, bytes, copy_name); !wrote) return wrote.error();
  }
}

}  // namespace platform
