#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

namespace platform {

// Text with Linux line ends for a printer: each LF that no CR precedes goes out as CR LF, so
// that lines start at the left margin instead of a staircase. Runs across calls, so that a CR
// at the end of one buffer still counts for the LF that starts the next.
class LoneLineFeeds {
 public:
  // Gives `bytes`, translated, to `put` as spans: the runs between line feeds whole.
  template <typename Put>
  void translate(std::span<const unsigned char> bytes, Put&& put) {
    static constexpr unsigned char kLineEnd[] = {'\r', '\n'};
    while (!bytes.empty()) {
      const void* found = std::memchr(bytes.data(), '\n', bytes.size());
      std::size_t run =
          found ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes.data())
                : bytes.size();
      if (run > 0) {
        put(bytes.first(run));
        after_carriage_return_ = bytes[run - 1] == '\r';
      }
      if (!found) return;
      std::span<const unsigned char> line_end(kLineEnd);
      put(after_carriage_return_ ? line_end.last(1) : line_end);
      after_carriage_return_ = false;
      bytes = bytes.subspan(run + 1);
    }
  }

  // Appends `bytes`, translated, to `out`.
  void translate(std::span<const unsigned char> bytes, std::vector<unsigned char>& out) {
    out.reserve(out.size() + bytes.size() + bytes.size() / 16);
    translate(bytes, [&out](std::span<const unsigned char> run) {
      out.insert(out.end(), run.begin(), run.end());
    });
  }

 private:
  bool after_carriage_return_ = false;
};

}  // namespace platform
