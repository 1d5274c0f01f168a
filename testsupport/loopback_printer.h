#pragma once

// For tests: a raw-port network printer on loopback that behaves well or badly on purpose.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

namespace platform::testing {

class LoopbackPrinter {
 public:
  enum class Behaviour {
    receives,       // reads the whole job, closes once the sender has ended its side
    resets,         // accepts and resets the connection at once
    closes_early,   // reads `limit` bytes of the job and closes
    never_reads,    // accepts and reads nothing until the test stops it, or releases it
    ends_its_side,  // as never_reads, having ended its own sending side at once
    keeps_open,     // reads the whole job, closes only when the test stops it
    never_accepts,  // its queue of connections is full: a connect gets no answer
    reads_slowly,   // reads about 80 KB/s until released, then as one that receives
  };

  // Serves `jobs` connections one after another, each the same way.
  explicit LoopbackPrinter(Behaviour behaviour, std::size_t limit = 0, std::string reply = {},
                           int jobs = 1)
      : behaviour_(behaviour), limit_(limit), reply_(std::move(reply)), jobs_(jobs) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(::listen(listener_, 0), 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    [[maybe_unused]] int piped = ::pipe2(stop_, O_CLOEXEC) + ::pipe2(release_, O_CLOEXEC);
    if (behaviour_ == Behaviour::never_accepts) {
      // The one connection that a backlog of 0 queues; later ones are not answered.
      filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      EXPECT_EQ(::connect(filler_, reinterpret_cast<sockaddr*>(&address), size), 0);
      return;
    }
    // Running before the constructor returns, so that a test's fork never finds the thread
    // half started, holding a lock of its start that the child would never see given back.
    std::atomic<bool> running{false};
    server_ = std::thread([this, &running] {
      running = true;
      running.notify_one();
      for (int job = 0; job < jobs_; ++job) {
        if (!serve()) return;
      }
    });
    running.wait(false);
  }
  // The printer of the first tests: one that receives, or one that resets.
  explicit LoopbackPrinter(bool hang_up)
      : LoopbackPrinter(hang_up ? Behaviour::resets : Behaviour::receives) {}

  ~LoopbackPrinter() {
    stop();
    if (filler_ >= 0) ::close(filler_);
    ::close(listener_);
    for (int fd : {stop_[0], stop_[1], release_[0], release_[1]}) ::close(fd);
  }
  LoopbackPrinter(const LoopbackPrinter&) = delete;
  LoopbackPrinter& operator=(const LoopbackPrinter&) = delete;

  std::string uri() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }

  // Ends a printer that holds on, and waits for it to be done.
  void stop() {
    if (!server_.joinable()) return;
    [[maybe_unused]] ssize_t n = ::write(stop_[1], "x", 1);
    server_.join();
  }
  // A printer that never read, or read slowly, reads the job from now on as one that receives.
  void release() {
    released_ = true;
    [[maybe_unused]] ssize_t n = ::write(release_[1], "x", 1);
  }
  // How much it has read so far.
  std::size_t taken() const { return taken_; }
  // What it read. A printer that receives is waited for; any other is stopped first.
  std::string received() {
    if (behaviour_ == Behaviour::receives || released_) {
      server_.join();
    } else {
      stop();
    }
    return received_;
  }

 private:
  // Waits for `fd` to be readable; false once the test stops the printer.
  bool wait_for(int fd) {
    pollfd watch[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    while (::poll(watch, 2, -1) < 0) {
    }
    return (watch[1].revents & POLLIN) == 0;
  }

  // One connection; false once the test has stopped the printer.
  bool serve() {
    if (!wait_for(listener_)) return false;
    int peer = ::accept(listener_, nullptr, nullptr);
    if (peer < 0) return false;
    if (!reply_.empty()) {
      [[maybe_unused]] ssize_t n = ::send(peer, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    }
    switch (behaviour_) {
      case Behaviour::resets: {
        linger abort{1, 0};
        ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        break;
      }
      case Behaviour::ends_its_side:
        ::shutdown(peer, SHUT_WR);
        [[fallthrough]];
      case Behaviour::never_reads:
        if (wait_for(release_[0])) read_job(peer);
        break;
      case Behaviour::receives:
      case Behaviour::reads_slowly:
      case Behaviour::closes_early:
      case Behaviour::keeps_open:
        read_job(peer);
        if (behaviour_ == Behaviour::keeps_open) wait_for(stop_[0]);
        break;
      case Behaviour::never_accepts:
        break;
    }
    ::close(peer);
    return true;
  }

  void read_job(int peer) {
    char chunk[4096];
    for (;;) {
      std::size_t want = sizeof chunk;
      if (behaviour_ == Behaviour::closes_early) {
        if (received_.size() >= limit_) return;
        want = std::min(want, limit_ - received_.size());
      }
      const bool slow = behaviour_ == Behaviour::reads_slowly && !released_;
      if (slow) want = kSlowChunk;
      if (!wait_for(peer)) return;
      ssize_t got = ::read(peer, chunk, want);
      if (got <= 0) return;
      received_.append(chunk, static_cast<std::size_t>(got));
      taken_ = received_.size();
      if (slow) std::this_thread::sleep_for(kSlowPause);
    }
  }

  static constexpr std::size_t kSlowChunk = 4096;
  static constexpr std::chrono::milliseconds kSlowPause{50};

  Behaviour behaviour_;
  std::size_t limit_;
  std::string reply_;
  int jobs_;
  int listener_ = -1;
  int filler_ = -1;
  int stop_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  std::atomic<bool> released_{false};
  std::atomic<std::size_t> taken_{0};
  int port_ = 0;
  std::thread server_;
  std::string received_;
};

}  // namespace platform::testing
