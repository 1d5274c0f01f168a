#pragma once

#include <termios.h>

#include <optional>

#include "platform/result.h"

namespace platform {

// Raw mode for an output that is a terminal or a serial line, so that all 256 byte values pass
// unchanged (no CR added to LF, no tab expansion, no flow-control or 8th-bit stripping). The
// line's own settings come back when the object goes, after the bytes written have drained.
// A regular file, a pipe or a plain character device needs nothing and is left alone.
class RawMode {
 public:
  // Puts `fd` into raw mode when it is a terminal; for anything else does nothing.
  static Result<RawMode> enable(int fd);

  RawMode(RawMode&& other) noexcept;
  RawMode& operator=(RawMode&&) = delete;
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  ~RawMode();

  // Whether the descriptor is a terminal that was switched.
  bool switched() const { return saved_.has_value(); }
  // When the saved settings come back: once the bytes written have gone out, or at once (for a
  // run that a signal is ending, which must not wait on a line that does not drain).
  enum class When { drained, now };
  // Gives the saved settings back; then nothing is left for the destructor to do.
  Result<void> restore(When when = When::drained);

 private:
  RawMode(int fd, std::optional<termios> saved) : fd_(fd), saved_(saved) {}

  int fd_ = -1;
  std::optional<termios> saved_;
};

}  // namespace platform
