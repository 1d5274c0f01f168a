#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace twoup {

// How far a job has come.
struct JobCounts {
  std::uint64_t files = 0;  // files listed to their end
  std::uint64_t pages = 0;
  std::uint64_t sheets = 0;
  std::uint64_t bytes = 0;  // handed to the printer
};

// "twoup: 2 files and 130 pages done, 1.2 MB sent"
std::string progress_text(const JobCounts& counts);
// "twoup: 130 pages on 65 sheets", the line that ends every job.
std::string summary_text(const JobCounts& counts);

// A line on a terminal that shows how far a long job has come, redrawn in place. It appears
// only once the job has run for more than a moment, and only on a terminal.
class ProgressLine {
 public:
  enum class Shown { on_terminal, never };
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kDelay = std::chrono::seconds(1);
  static constexpr Clock::duration kRedrawInterval = std::chrono::milliseconds(250);

  ProgressLine(std::ostream& terminal, Shown shown)
      : terminal_(terminal), shown_(shown), next_draw_(Clock::now() + kDelay) {}

  // Draws the counts when it is time to.
  void update(const JobCounts& counts);
  // Blanks the line, if it is drawn, so that a message or the shell's prompt takes its place.
  void clear();

 private:
  void draw(const std::string& text);

  std::ostream& terminal_;
  Shown shown_;
  Clock::time_point next_draw_;
  std::size_t drawn_ = 0;  // columns of the line on the terminal now
};

}  // namespace twoup
