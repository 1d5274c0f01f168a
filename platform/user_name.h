#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// The login name of `uid`, or its number where the system has no name for it.
std::string user_name(uid_t uid);

}  // namespace platform
