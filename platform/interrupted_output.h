#pragma once

#include <chrono>
#include <cstddef>

namespace platform {

// Printer output that a program handed over before a signal began ending the run, and that the
// printer has not taken yet, is dropped once the printer shows that it takes bytes too slowly
// to have it all in the little time a signal leaves: the job's end that the program writes after
// the signal (the page end, the reset) must still reach it. A printer that takes nothing for a
// while and then is quick gets everything, as long as it has it all within 1.5 s of the signal:
// the rest of the 2 s that a job's end is given is that end's.

// Marks, for its lifetime, the output sent on this thread as handed over before the signal.
class HandedBeforeSignal {
 public:
  explicit HandedBeforeSignal(bool before);
  ~HandedBeforeSignal();
  HandedBeforeSignal(const HandedBeforeSignal&) = delete;
  HandedBeforeSignal& operator=(const HandedBeforeSignal&) = delete;

 private:
  bool previous_;
};
bool handed_before_signal();

// Measures how fast a printer takes bytes once a signal has come, from the first bytes it takes
// after it; decides, once and for the whole run, that what was handed over before is dropped:
// when the printer is too slow, or 1.5 s after the signal.
class SignalDrain {
 public:
  // `bytes` were taken just now.
  void taken(std::size_t bytes);
  // Whether output handed over before the signal is to be dropped now.
  static bool dropping();

 private:
  bool watching_ = false;
  std::chrono::steady_clock::time_point first_{};
  std::size_t bytes_ = 0;  // taken since first_
};

}  // namespace platform
