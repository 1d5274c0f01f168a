#pragma once

#include <string>
#include <string_view>

namespace twoup {

// The name that headers and messages show for a file: its absolute, lexically normalised path,
// in its own case (Linux names are case-sensitive), whole however long.
std::string full_path_name(std::string_view name);

}  // namespace twoup
