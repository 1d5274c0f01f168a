#include "platform/interrupt.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

namespace platform {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> g_signal{0};
int g_wake[2] = {-1, -1};

void on_signal(int number) {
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
    if (actions_.size() == 1 && g_wake[0] >= 0) catch_signals();
    return id;
  }

  // Waits while the action runs: what it touches must outlive it. Another holder's running
  // action does not hold this one up.
  void remove(int id) {
    std::unique_lock lock(mutex_);
    actions_.erase(id);
    finished_.wait(lock, [&] { return running_ != id; });
    if (actions_.empty() && g_signal.load() == 0) restore_signals();
  }

  // A child of fork has no watching thread and none of its parent's holders: it starts afresh,
  // with the signals acting as they did before the first action.
  void before_fork() { mutex_.lock(); }
  void after_fork_in_parent() { mutex_.unlock(); }
  void after_fork_in_child() {
    restore_signals();
    actions_.clear();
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

  void catch_signals() {
    // Still caught after a signal that came as the last holder went: what was there before
    // stays kept.
    if (catching_) return;
    catching_ = true;
    struct sigaction caught {};
    caught.sa_handler = on_signal;
    sigemptyset(&caught.sa_mask);
    caught.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      ::sigaction(kSignals[i], &caught, &previous_[i]);
    }
  }

  void restore_signals() {
    if (!catching_) return;
    catching_ = false;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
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
  // actions (a handler of the program's own that notes it, say), so that none falls between
  // the two.
  [[noreturn]] void watch() {
    int number = 0;
    for (;;) {
      number = next_signal();
      if (number == 0) continue;  // one handed back already
      std::unique_lock lock(mutex_);
      if (!actions_.empty()) break;
      restore_signals();
      g_signal.store(0);
      lock.unlock();
      raise_unblocked(number);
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
  bool catching_ = false;  // the signals go to on_signal, their dispositions kept in previous_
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

}  // namespace platform
