#pragma once

// Whether an optional peer program the build looked for is here: its path, empty when the build
// found none.

#include <filesystem>

namespace platform::testing {

inline bool installed(const char* program) { return *program && std::filesystem::exists(program); }

}  // namespace platform::testing
