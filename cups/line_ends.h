#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace cups {

// Text with Linux line ends for a printer: each LF that no CR precedes goes out as CR LF, so
// that lines start at the left margin instead of a staircase. Runs across calls.
class LoneLineFeeds {
 public:
  // Appends `bytes`, translated, to `out`.
  void translate(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);

 private:
  bool after_carriage_return_ = false;
};

}  // namespace cups
