#pragma once

// For tests: a pseudo-terminal standing for a serial printer. The test keeps the line open (to
// look at its settings) and collects whatever arrives at the far end.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace platform::testing {

class PseudoTerminal {
 public:
  PseudoTerminal() {
    far_end_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (far_end_ < 0 || ::grantpt(far_end_) != 0 || ::unlockpt(far_end_) != 0) return;
    name_ = ::ptsname(far_end_);
    line_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (line_ < 0 || ::pipe2(stop_, O_CLOEXEC) != 0) return;
    // Running before the constructor returns, so that a test's fork never finds the thread
    // half started, holding a lock of its start that the child would never see given back.
    std::atomic<bool> running{false};
    reader_ = std::thread([this, &running] {
      running = true;
      running.notify_one();
      collect();
    });
    running.wait(false);
  }
  ~PseudoTerminal() {
    if (reader_.joinable()) {
      [[maybe_unused]] ssize_t n = ::write(stop_[1], "x", 1);
      reader_.join();
    }
    for (int fd : {line_, far_end_, stop_[0], stop_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return reader_.joinable(); }
  // The line's name, such as /dev/pts/3.
  const std::string& name() const { return name_; }

  termios settings() const {
    termios now{};
    ::tcgetattr(line_, &now);
    return now;
  }

  // What has arrived once `count` bytes have, or after a long wait that only a failing test
  // sees the end of.
  std::string received(std::size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (received_.size() >= count || std::chrono::steady_clock::now() > deadline) {
          return received_;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  void collect() {
    char chunk[4096];
    for (;;) {
      pollfd watch[2] = {{far_end_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(watch, 2, -1) < 0) continue;
      if (watch[1].revents) return;
      ssize_t got = ::read(far_end_, chunk, sizeof chunk);
      if (got <= 0) return;
      std::lock_guard lock(mutex_);
      received_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  int far_end_ = -1;
  int line_ = -1;
  int stop_[2] = {-1, -1};
  std::string name_;
  std::thread reader_;
  std::mutex mutex_;
  std::string received_;
};

}  // namespace platform::testing
