/*
 * Builds an Error from errno and turns it into text, where a non-empty `detail` wins over the
 * errno text.
 */
#include "platform/result.h"

#include <cerrno>
#include <cstring>

namespace platform {

std::string Error::reason() const {
  if (!detail.empty()) return detail;
  return std::strerror(code);
}

std::string Error::message() const { return target + ": " + reason(); }

Error last_error(std::string call, std::string target) {
  return Error{std::move(call), std::move(target), errno, {}};
}

}  // namespace platform
