#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The regular files that a pattern names, in sorted order. "*", "?" and "[...]" are wildcards
// (in any component); a pattern does not match names beginning with ".", a name given whole
// does. Directories and other files that are not regular files never match.
std::vector<std::string> find_matches(std::string_view pattern);

}  // namespace platform
