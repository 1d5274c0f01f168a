/*
 * Makes a name absolute from the current directory and folds its dots textually, without resolving
 * symbolic links.
 */
#include "twoup/full_path_name.h"

#include <filesystem>

namespace twoup {

std::string full_path_name(std::string_view name) {
  std::error_code ignored;
  // A failure here gives an empty path, not an exception.
  std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(name), ignored);
  return absolute.lexically_normal().string();
}

}  // namespace twoup
