#pragma once

#include <string>

#include "platform/owned_descriptor.h"
#include "platform/result.h"

namespace platform {

enum class CreateFolder { no, yes };

// A folder of this user's own, which no one else can plant a name in: opened without following
// a link, and used only when the open descriptor shows a directory owned by the effective user
// with no access for anyone else. With CreateFolder::yes a missing one is made, mode 0700.
// A failure is an error of `what` about `path` that says what was wrong.
Result<OwnedDescriptor> open_private_folder(const std::string& path, CreateFolder create,
                                            const std::string& what);

}  // namespace platform
