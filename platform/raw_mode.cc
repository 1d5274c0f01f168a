/*
 * Switches a terminal to raw mode and keeps its earlier settings in an optional, which is filled
 * just while there is something to give back. Move, restore and destructor go by it, so the
 * settings go back at most once.
 */
#include "platform/raw_mode.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {
namespace {

std::string descriptor_name(int fd) { return "descriptor " + std::to_string(fd); }

}  // namespace

Result<RawMode> RawMode::enable(int fd) {
  if (!::isatty(fd)) return RawMode(fd, std::nullopt);
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) return last_error("tcgetattr", descriptor_name(fd));
  termios raw = saved;
  ::cfmakeraw(&raw);
  if (::tcsetattr(fd, TCSANOW, &raw) != 0) return last_error("tcsetattr", descriptor_name(fd));
  return RawMode(fd, saved);
}

RawMode::RawMode(RawMode&& other) noexcept : fd_(other.fd_), saved_(other.saved_) {
  other.saved_.reset();
}

RawMode::~RawMode() { static_cast<void>(restore()); }

Result<void> RawMode::restore(When when) {
  if (!saved_) return {};
  termios saved = *saved_;
  // Emptied first, so a restore that fails is not tried again by the destructor.
  saved_.reset();
  if (::tcsetattr(fd_, when == When::drained ? TCSADRAIN : TCSANOW, &saved) != 0)
    return last_error("tcsetattr", descriptor_name(fd_));
  return {};
}

}  // namespace platform
