#pragma once

#include <chrono>
#include <functional>

namespace platform {

// What a run does when SIGINT, SIGTERM or SIGHUP ends it while it holds a printer or a terminal:
// each holder registers the action that leaves it in order (send the job's closing reset, give
// the terminal its settings back). While any action is registered, those signals are caught; a
// thread of the platform's own runs the actions, newest first, and then the run ends by the
// signal, as it would have without them. With none registered, the signals act as before. One
// that is ignored (a run under nohup) stays ignored throughout, by actions and notes alike.
//
// An action runs on another thread while the program goes on, so it must be bounded in time
// (never block on a printer that does not read) and touch only what its holder keeps for it.
// A holder that goes away first unregisters, and waits for an action of its that is running;
// an action that waits for its own holder to finish its job leaves the other holders free.
// A program that reaches its exit while the actions run waits there: the run ends by the signal
// all the same, never with an exit status that would pass for a run of its own.
class InterruptAction {
 public:
  explicit InterruptAction(std::function<void()> action);
  ~InterruptAction();
  InterruptAction(const InterruptAction&) = delete;
  InterruptAction& operator=(const InterruptAction&) = delete;

 private:
  int id_;
};

// The signal that is ending the run, 0 while none is: for a wait that would rather give up
// than be cut short.
int interrupt_signal();
// When that signal came; meaningful only while interrupt_signal() is not 0.
std::chrono::steady_clock::time_point interrupt_time();

// For a wait that looks out for those signals itself and ends by them (a key wait that wakes
// every so often): while a note is held and no action is registered, SIGINT, SIGTERM and SIGHUP
// are only noted, cutting a blocking call short, and the run goes on. An action registered
// meanwhile takes them over while it is there; a signal caught as the last action goes is
// noted. With neither held, the signals act as before the first.
class SignalNote {
 public:
  SignalNote();
  ~SignalNote();
  SignalNote(const SignalNote&) = delete;
  SignalNote& operator=(const SignalNote&) = delete;
};

// The last signal noted since the first of the notes held then was taken; 0 for none.
int noted_signal();

}  // namespace platform
