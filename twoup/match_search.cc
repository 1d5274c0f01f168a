#include "twoup/match_search.h"

#include <sys/stat.h>

#include "platform/directory_search.h"

namespace twoup {
namespace {

// The matches of a name: the file of that exact name where there is one, whatever characters
// it holds (a regular file matches, anything else does not); otherwise what it matches as a
// pattern.
std::vector<std::string> matches_of(const std::string& name) {
  struct stat status {};
  if (::stat(name.c_str(), &status) == 0) {
    if (S_ISREG(status.st_mode)) return {name};
    return {};
  }
  return platform::find_matches(name);
}

}  // namespace

int MatchSearch::find_match() {
  if (search_state_ == 0) matches_ = matches_of(pattern_);
  if (search_state_ >= matches_.size()) return -1;
  ++search_state_;
  return 0;
}

}  // namespace twoup
