/*
 * Steps an atomic stop level and then writes a byte to a non-blocking pipe, so that a thread woken
 * by the pipe finds the new level.
 */
#include "pclprinter/stop_state.h"

#include <fcntl.h>
#include <unistd.h>

namespace pclprinter {

StopState::StopState() {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    read_end_.reset(ends[0]);
    write_end_.reset(ends[1]);
  }
}

void StopState::raise() {
  Level now = level_.load();
  level_.store(now == Level::running ? Level::finishing : Level::now);
  if (write_end_) {
    char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(write_end_.get(), &byte, 1);
  }
}

}  // namespace pclprinter
