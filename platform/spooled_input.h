#pragma once

#include <string>

#include "platform/result.h"

namespace platform {

// Standard input, from where it is to its end, copied into `copy`: for a job read more than
// once, which a pipe or a terminal cannot be. A failed write names `copy_name`.
Result<void> spool_standard_input(int copy, const std::string& copy_name);

}  // namespace platform
