#pragma once

#include <string>

#include "platform/result.h"

namespace platform {

// The user's private directory for the resident print filter: $ZENKO_RUNTIME_DIR when set, else
// $XDG_RUNTIME_DIR/zenko, else /tmp/zenko-UID.
std::string runtime_dir_path();

enum class CreateDir { no, yes };

// The runtime directory, checked before anything in it is trusted: a real directory, not a
// link, owned by this user, with no access for anyone else. With CreateDir::yes a missing
// directory is made, mode 0700.
Result<std::string> open_runtime_dir(CreateDir create);

}  // namespace platform
