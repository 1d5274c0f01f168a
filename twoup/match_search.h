#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace twoup {

// The search for the files that one argument names, a match at a time: the file of that exact
// name, or where there is none, the files that it matches as a pattern.
class MatchSearch {
 public:
  explicit MatchSearch(std::string pattern) : pattern_(std::move(pattern)) {}

  // The next match: 0 when one was found (see name()), -1 when there is none left or at all.
  int find_match();
  const std::string& name() const { return matches_[search_state_ - 1]; }
  // How many matches were found so far; 0 before the first.
  std::size_t search_state() const { return search_state_; }
  // Why the argument, taken as a name, is no file to print, where the system says more than
  // that no such file exists: a directory, a file that is not a regular file, a path that cannot
  // be searched. Set by the first find_match.
  const std::optional<platform::Error>& not_a_match() const { return not_a_match_; }

 private:
  std::string pattern_;
  std::vector<std::string> matches_;
  std::size_t search_state_ = 0;
  std::optional<platform::Error> not_a_match_;
};

}  // namespace twoup
