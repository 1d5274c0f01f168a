/*
 * Expands a pattern with glob and keeps the regular files.
 */
#include "platform/directory_search.h"

#include <glob.h>
#include <sys/stat.h>

#include <algorithm>

namespace platform {

std::vector<std::string> find_matches(std::string_view pattern) {
  std::vector<std::string> matches;
  glob_t found{};
  // Sorting is left to std::sort below, which compares bytes whatever the locale.
  if (::glob(std::string(pattern).c_str(), GLOB_NOSORT, nullptr, &found) == 0) {
    for (std::size_t i = 0; i < found.gl_pathc; ++i) {
      struct stat status {};
      // stat follows links, so a link to a regular file matches too.
      if (::stat(found.gl_pathv[i], &status) == 0 && S_ISREG(status.st_mode)) {
        matches.emplace_back(found.gl_pathv[i]);
      }
    }
  }
  ::globfree(&found);
  std::sort(matches.begin(), matches.end());
  return matches;
}

}  // namespace platform
