#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace platform {

// A line on a terminal that shows how far a long job has come, redrawn in place. It appears
// only once the job has run for a moment, and only on a terminal.
class ProgressLine {
 public:
  enum class Shown { on_terminal, never };
  using Clock = std::chrono::steady_clock;
  // How long the job runs before the line appears, and how often it is redrawn then.
  struct Pace {
    Clock::duration delay = std::chrono::seconds(1);
    Clock::duration interval{};
  };

  ProgressLine(std::ostream& terminal, Shown shown, Pace pace)
      : terminal_(terminal),
        shown_(shown),
        interval_(pace.interval),
        next_draw_(Clock::now() + pace.delay) {}

  // Draws `text()` when it is time to; the text is made only then.
  template <class Text>
  void update(const Text& text) {
    if (shown_ == Shown::never) return;
    Clock::time_point now = Clock::now();
    if (now < next_draw_) return;
    next_draw_ = now + interval_;
    draw(text());
  }
  // Blanks the line, if it is drawn, so that a message or the shell's prompt takes its place.
  void clear();

 private:
  void draw(const std::string& text);

  std::ostream& terminal_;
  Shown shown_;
  Clock::duration interval_;
  Clock::time_point next_draw_;
  std::size_t drawn_ = 0;  // columns of the line on the terminal now
};

}  // namespace platform
