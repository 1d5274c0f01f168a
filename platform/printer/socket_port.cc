#include "platform/printer/socket_port.h"

#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <thread>

#include "platform/interrupt.h"
#include "platform/owned_descriptor.h"
#include "platform/printer/descriptor_port.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// How often a closing port looks whether the printer has acknowledged the last bytes.
constexpr std::chrono::milliseconds kAcknowledgeRetry{5};
// At most this much of a job waits in the system to be sent, as in a pipe: the kernel would
// otherwise queue megabytes for a slow printer, and the end of a job that a signal cuts short
// would reach it only behind them.
constexpr int kUnsentLimit = 16 * 1024;

int milliseconds_until(Clock::time_point when) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

class SocketPort : public DescriptorPort {
 public:
  SocketPort(int printer, OwnedDescriptor fd, std::string name,
             std::chrono::milliseconds close_wait, int reset_at_connect)
      : DescriptorPort(printer, std::move(fd), std::move(name), Waiting::watched),
        close_wait_(close_wait),
        reset_at_connect_(reset_at_connect) {}

 protected:
  ssize_t write_some(std::span<const unsigned char> bytes) override {
    if (reset_at_connect_ != 0) {
      errno = reset_at_connect_;
      return -1;
    }
    return ::send(fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  const char* write_call() const override { return "send"; }

  bool listens() const override { return !printer_done_; }
  void take_replies() override {
    ssize_t got;
    while ((got = ::recv(fd(), discarded_, sizeof discarded_, MSG_DONTWAIT)) > 0) {
    }
    // A printer that has closed its side may still read; its reset shows in the next send.
    if (got == 0) printer_done_ = true;
  }

  Result<void> finish() override {
    if (reset_at_connect_ != 0) return Error{"send", name(), reset_at_connect_, {}};
    if (::shutdown(fd(), SHUT_WR) != 0) {
      // A printer that reset the connection has left it closed: its reset is the reason.
      int failed = errno;
      if (int error = pending_error(); error != 0) return Error{"send", name(), error, {}};
      if (failed == ENOTCONN) {
        return Error{"send", name(), 0, "the printer closed the connection before the job's end"};
      }
      return Error{"shutdown", name(), failed, {}};
    }
    // A signal is ending the run: the system sends what it holds, the job's end last, without
    // the program.
    if (interrupt_signal() != 0) return {};
    auto give_up_at = Clock::now() + close_wait_;
    ToldWait wait(name(), notice_);
    for (;;) {
      ssize_t got = ::recv(fd(), discarded_, sizeof discarded_, MSG_DONTWAIT);
      if (got > 0) continue;
      if (got == 0) return all_taken(give_up_at);
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return last_error("recv", name());
      if (Clock::now() >= give_up_at) return kept_open();
      wait.tell(name() + ": the printer keeps the connection open after the job; ending it in " +
                seconds_text(close_wait_ - notice_));
      int step = milliseconds_until(give_up_at);
      if (std::optional<std::chrono::milliseconds> due = wait.until_notice()) {
        step = static_cast<int>(std::min<long long>(step, due->count()));
      }
      pollfd watch{fd(), POLLIN, 0};
      int ready = ::poll(&watch, 1, step);
      if (ready < 0 && errno != EINTR) return last_error("poll", name());
    }
  }

 private:
  // Bytes sent that the printer has not acknowledged yet.
  int unacknowledged() const {
    int count = 0;
    if (::ioctl(fd(), SIOCOUTQ, &count) != 0) return 0;
    return count;
  }
  int pending_error() const {
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
  }

  // The printer closed its side. A printer that closes with bytes of ours still unread resets
  // the connection, and resets it for any bytes that reach it after it closed: the job is
  // whole only when every byte is acknowledged without a reset.
  Result<void> all_taken(Clock::time_point give_up_at) {
    for (;;) {
      int left = unacknowledged();
      if (int error = pending_error(); error != 0) return Error{"send", name(), error, {}};
      if (left == 0) return {};
      if (Clock::now() >= give_up_at) {
        return Error{"send", name(), 0,
                     "the printer closed the connection without the last " + std::to_string(left) +
                         " bytes"};
      }
      std::this_thread::sleep_for(kAcknowledgeRetry);
    }
  }

  // A printer may keep the connection open after the job: not an error once it has every byte.
  Result<void> kept_open() {
    if (int left = unacknowledged(); left > 0) {
      return Error{"send", name(), 0,
                   "the printer took nothing of the last " + std::to_string(left) + " bytes in " +
                       seconds_text(close_wait_)};
    }
    return {};
  }

  std::chrono::milliseconds close_wait_;
  int reset_at_connect_;
  bool printer_done_ = false;
  char discarded_[4096];
};

// Connects within `wait`, or fails with ETIMEDOUT; a signal ends the wait as it ends the run.
// Gives the error of a printer that reset the connection as soon as it was made: that shows as
// the job's failure, in its first write, as it would have a moment later.
Result<int> connect_within(int fd, const addrinfo& address, std::chrono::milliseconds wait,
                           const std::string& name) {
  if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS && errno != EINTR) return last_error("connect", name);
  auto give_up_at = Clock::now() + wait;
  for (;;) {
    pollfd watch{fd, POLLOUT, 0};
    int ready = ::poll(&watch, 1, milliseconds_until(give_up_at));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return last_error("poll", name);
    if (ready == 0) {
      return Error{"connect", name, ETIMEDOUT, "no answer in " + seconds_text(wait)};
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
      return last_error("getsockopt", name);
    if (error == ECONNRESET || error == EPIPE) return error;
    if (error != 0) return Error{"connect", name, error, {}};
    return 0;
  }
}

}  // namespace

Result<std::unique_ptr<PrinterPort>> open_socket_port(int printer, const PrinterDestination& where,
                                                      const std::string& name,
                                                      const PrinterWaits& waits) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int lookup = ::getaddrinfo(where.host.c_str(), where.port.c_str(), &hints, &found);
  if (lookup != 0) return Error{"getaddrinfo", name, 0, ::gai_strerror(lookup)};
  Error failure{"connect", name, ECONNREFUSED, {}};
  for (addrinfo* address = found; address; address = address->ai_next) {
    OwnedDescriptor fd(::socket(address->ai_family,
                                address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                                address->ai_protocol));
    if (!fd) {
      failure = last_error("socket", name);
      continue;
    }
    ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NOTSENT_LOWAT, &kUnsentLimit, sizeof kUnsentLimit);
    Result<int> connected = connect_within(fd.get(), *address, waits.connect, name);
    if (connected) {
      ::freeaddrinfo(found);
      return std::unique_ptr<PrinterPort>(
          new SocketPort(printer, std::move(fd), name, waits.close, *connected));
    }
    failure = connected.error();
  }
  ::freeaddrinfo(found);
  return failure;
}

}  // namespace platform
