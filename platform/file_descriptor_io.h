#pragma once

#include <span>
#include <string>

#include "platform/result.h"

namespace platform {

// Writes every byte to a descriptor, going on after short writes and interrupted calls.
Result<void> write_all(int fd, std::span<const unsigned char> bytes, const std::string& target);

// Closes a descriptor; a failing close (a lost delayed write) is an error.
Result<void> close_descriptor(int fd, const std::string& target);

}  // namespace platform
