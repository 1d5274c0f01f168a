#include "twoup/match_search.h"

#include "platform/directory_search.h"

namespace twoup {

int MatchSearch::find_match() {
  if (search_state_ == 0) matches_ = platform::find_matches(pattern_);
  if (search_state_ >= matches_.size()) return -1;
  ++search_state_;
  return 0;
}

}  // namespace twoup
