#include "platform/interrupt.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

namespace platform {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> g_signal{0};
std::atomic<int> g_noted{0};
// On the steady clock, in nanoseconds: set before g_signal, so that it is there once that is.
std::atomic<std::int64_t> g_signal_time{0};
int g_wake[2] = {-1, -1};

void note_signal(int number) { g_noted.store(number); }

void on_signal(int number) {
  if (g_signal.load() == 0) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);  // the steady clock, and safe in a handler
    g_signal_time.store(std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec);
  }
  int expected = 0;
  g_signal.compare_exchange_strong(expected, number);
  int saved = errno;
  unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] ssize_t ignored = ::write(g_wake[1], &byte, 1);
  errno = saved;
}

class Registry;
Registry& registry();

class Registry {
 public:
  int add(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    start();
    int id = next_id_++;
    actions_.emplace(id, std::move(action));
    // Without a watching thread (no pipe to wake it) the signals keep acting as before.
    handle(wanted());
    return id;
  }

  // Waits while the action runs: what it touches must outlive it. Another holder's running
  // action does not hold this one up.
  void remove(int id) {
    std::unique_lock lock(mutex_);
    actions_.erase(id);
    finished_.wait(lock, [&] { return running_ != id; });
    // Still caught after a signal that came as the last holder went: the watching thread hands
    // it on.
    if (g_signal.load() == 0) handle(wanted());
  }

  void add_note() {
    std::lock_guard lock(mutex_);
    if (notes_++ == 0) g_noted.store(0);
    handle(wanted());
  }

  void remove_note() {
    std::lock_guard lock(mutex_);
    --notes_;
    if (g_signal.load() == 0) handle(wanted());
  }

  // A child of fork has no watching thread and none of its parent's holders: it starts afresh,
  // with the signals acting as they did before the first action.
  void before_fork() { mutex_.lock(); }
  void after_fork_in_parent() { mutex_.unlock(); }
  void after_fork_in_child() {
    actions_.clear();
    handle(wanted());
    for (int& end : g_wake) {
      if (end >= 0) ::close(end);
      end = -1;
    }
    started_ = false;
    running_ = kNone;
    g_signal.store(0);
    mutex_.unlock();
  }

 private:
  void start() {
    if (started_) return;
    started_ = true;
    if (!fork_handled_) {
      fork_handled_ = true;
      ::pthread_atfork([] { registry().before_fork(); }, [] { registry().after_fork_in_parent(); },
                       [] { registry().after_fork_in_child(); });
      // A run that a signal is ending does not end otherwise: a program that gets to its exit
      // while the actions run waits there for the signal, which the watching thread sends.
      // A signal handed back to the handling before the actions lets the exit go on.
      std::atexit([] {
        while (g_signal.load() != 0) ::usleep(1000);
      });
    }
    if (::pipe2(g_wake, O_CLOEXEC) != 0) return;
    // Returns once the thread runs: a fork while it is still starting up could leave the
    // child with a lock of the thread's start that nobody there would give back.
    std::atomic<bool> running{false};
    std::thread([this, &running] {
      running = true;
      running.notify_one();
      watch();
    }).detach();
    running.wait(false);
  }

  // What the signals go to: the handling from before (none), note_signal, or on_signal, which
  // wakes the watching thread to run the actions.
  enum class Handling { none, noting, ending };

  Handling wanted() const {
    if (!actions_.empty() && g_wake[0] >= 0) return Handling::ending;
    return notes_ > 0 ? Handling::noting : Handling::none;
  }

  void handle(Handling next) {
    if (next == handling_) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      if (next == Handling::none) {
        ::sigaction(kSignals[i], &previous_[i], nullptr);
        continue;
      }
      if (handling_ == Handling::none) ::sigaction(kSignals[i], nullptr, &previous_[i]);
      // One that the run was started with ignored (nohup, a background job) stays so.
      if (previous_[i].sa_handler == SIG_IGN) continue;
      struct sigaction caught {};
      caught.sa_handler = next == Handling::ending ? on_signal : note_signal;
      sigemptyset(&caught.sa_mask);
      // A noted signal cuts the wait that looks out for it short.
      caught.sa_flags = next == Handling::ending ? SA_RESTART : 0;
      ::sigaction(kSignals[i], &caught, nullptr);
    }
    handling_ = next;
  }

  // Waits for the next signal caught.
  static int next_signal() {
    for (;;) {
      unsigned char byte = 0;
      ssize_t got = ::read(g_wake[0], &byte, 1);
      if (got == 1) return g_signal.load();
      if (got < 0 && errno == EINTR) continue;
      // The pipe is gone: nothing can wake this thread again.
      for (;;) ::pause();
    }
  }

  static void raise_unblocked(int number) {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(number);
  }

  // Waits for a signal, runs the actions and ends the run by it. A signal that came as the last
  // holder went, with no action left to run, goes to the handling that was in place before the
  // actions (a note, say), so that none falls between the two.
  [[noreturn]] void watch() {
    int number = 0;
    for (;;) {
      number = next_signal();
      if (number == 0) continue;  // one handed back already
      std::unique_lock lock(mutex_);
      if (!actions_.empty()) break;
      handle(wanted());
      // Raised before the signal is cleared: a program at its exit waits while it is set, and
      // must not get away with its own status before the signal handed back can end it.
      raise_unblocked(number);
      g_signal.store(0);
    }
    // One at a time, newest first, each outside the lock: an action may wait for its holder to
    // finish, and the holders of the others must be free to go meanwhile.
    {
      std::unique_lock lock(mutex_);
      while (!actions_.empty()) {
        auto newest = std::prev(actions_.end());
        running_ = newest->first;
        std::function<void()> action = std::move(newest->second);
        actions_.erase(newest);
        lock.unlock();
        action();
        action = nullptr;
        lock.lock();
        running_ = kNone;
        finished_.notify_all();
      }
    }
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(number, &plain, nullptr);
    raise_unblocked(number);
    ::kill(::getpid(), number);
    for (;;) ::pause();
  }

  static constexpr int kNone = -1;

  std::mutex mutex_;
  std::condition_variable finished_;
  int running_ = kNone;
  bool started_ = false;
  Handling handling_ = Handling::none;  // away from none, the dispositions kept in previous_
  int notes_ = 0;
  bool fork_handled_ = false;
  int next_id_ = 0;
  std::map<int, std::function<void()>> actions_;
  struct sigaction previous_[std::size(kSignals)]{};
};

Registry& registry() {
  // Never destroyed: the watching thread may still use it while the program's statics go.
  static Registry* instance = new Registry;
  return *instance;
}

}  // namespace

InterruptAction::InterruptAction(std::function<void()> action)
    : id_(registry().add(std::move(action))) {}

InterruptAction::~InterruptAction() { registry().remove(id_); }

int interrupt_signal() { return g_signal.load(); }

std::chrono::steady_clock::time_point interrupt_time() {
  return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(g_signal_time.load()));
}

SignalNote::SignalNote() { registry().add_note(); }

SignalNote::~SignalNote() { registry().remove_note(); }

int noted_signal() { return g_noted.load(); }

}  // namespace platform
