#include "twoup/match_search.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/directory_search.h"

namespace twoup {

// The matches of a name: the file of that exact name where there is one, whatever characters
// it holds (a regular file matches, anything else does not); otherwise what it matches as a
// pattern.
int MatchSearch::find_match() {
  if (search_state_ == 0) {
    struct stat status {};
    if (::stat(pattern_.c_str(), &status) == 0) {
      if (S_ISREG(status.st_mode)) {
        matches_ = {pattern_};
      } else {
        not_a_match_ = S_ISDIR(status.st_mode)
                           ? platform::Error{"stat", pattern_, EISDIR, {}}
                           : platform::Error{"stat", pattern_, 0, "not a regular file"};
      }
    } else {
      if (errno != ENOENT) not_a_match_ = platform::last_error("stat", pattern_);
      matches_ = platform::find_matches(pattern_);
    }
  }
  if (search_state_ >= matches_.size()) return -1;
  ++search_state_;
  return 0;
}

}  // namespace twoup
