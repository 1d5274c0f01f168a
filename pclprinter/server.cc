/*
 * Accepts clients and serves each on its own thread, or serves a single pair of descriptors. One
 * loop polls the signal descriptor, an eventfd and, while there is room, the listening socket. A
 * finished thread lowers active_, queues its number in ended_ and writes to the eventfd, and the
 * loop wakes to join it. mutex_ guards the counts and the queue; the map of threads belongs to the
 * loop's thread alone. The first stop signal lets jobs finish, and a further one can end the wait
 * at once.
 */
#include "pclprinter/server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace pclprinter {
namespace {

constexpr int kBacklog = 64;
// How long a failing accept (no descriptor left) rests before the next.
constexpr int kAcceptRestMs = 100;

struct HostPort {
  std::string host;
  std::string port;
};

// Splits at the last colon, so [::1]:9100 gives the host ::1 and the port 9100. Text without a
// colon is all port, and the host stays empty.
platform::Result<HostPort> split_address(const std::string& address) {
  HostPort where;
  std::size_t colon = address.rfind(':');
  if (colon == std::string::npos) {
    where.port = address;
  } else {
    where.host = address.substr(0, colon);
    where.port = address.substr(colon + 1);
    if (where.host.size() >= 2 && where.host.front() == '[' && where.host.back() == ']') {
      where.host = where.host.substr(1, where.host.size() - 2);
    }
  }
  // At most five digits keeps std::stoi within range: the largest value it can meet is 99999,
  // which the next test refuses.
  bool digits = !where.port.empty() && where.port.size() <= 5 &&
                where.port.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoi(where.port) > 65535) {
    return platform::Error{{}, address, 0, "no port from 0 to 65535: give [ADDRESS:]PORT"};
  }
  return where;
}

}  // namespace

// Tries each address the name resolves to and returns the first socket that can listen; if none
// can, the error of the last attempt is returned.
platform::Result<platform::OwnedDescriptor> listen_on(const std::string& address) {
  platform::Result<HostPort> where = split_address(address);
  if (!where) return where.error();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  // A null host together with AI_PASSIVE asks for the wildcard address, so a bare port listens on
  // all interfaces.
  int status = ::getaddrinfo(where->host.empty() ? nullptr : where->host.c_str(),
                             where->port.c_str(), &hints, &found);
  if (status != 0) return platform::Error{"getaddrinfo", address, 0, ::gai_strerror(status)};
  platform::Error last{"socket", address, EADDRNOTAVAIL, {}};
  for (addrinfo* candidate = found; candidate; candidate = candidate->ai_next) {
    platform::OwnedDescriptor fd(
        ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC, 0));
    if (!fd) {
      last = platform::last_error("socket", address);
      continue;
    }
    // Lets a restarted server bind its port while old connections still linger in TIME_WAIT.
    int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd.get(), candidate->ai_addr, candidate->ai_addrlen) != 0) {
      last = platform::last_error("bind", address);
      continue;
    }
    if (::listen(fd.get(), kBacklog) != 0) {
      last = platform::last_error("listen", address);
      continue;
    }
    ::freeaddrinfo(found);
    return fd;
  }
  ::freeaddrinfo(found);
  return last;
}

std::string bound_address(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return "?";
  char host[NI_MAXHOST] = {};
  char port[NI_MAXSERV] = {};
  if (::getnameinfo(reinterpret_cast<sockaddr*>(&address), size, host, sizeof host, port,
                    sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return "?";
  }
  std::string text = host;
  // An IPv6 address contains colons; the brackets keep it apart from the port, in the form
  // split_address accepts.
  if (text.find(':') != std::string::npos) text = "[" + text + "]";
  return text + ":" + port;
}

int Server::lost() const {
  std::lock_guard lock(mutex_);
  return lost_;
}

int Server::active() const {
  std::lock_guard lock(mutex_);
  return active_;
}

Server::Server(const ConnectionSettings& settings, const Shared& shared, int max_clients)
    : settings_(settings),
      shared_(shared),
      max_clients_(max_clients),
      done_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

bool Server::hears_ends() {
  if (done_) return true;
  // Without it a connection's end would never wake the wait: no client is taken.
  shared_.log.note("pclprinter: no client can be served: eventfd: " +
                   std::string(std::strerror(errno)));
  std::lock_guard lock(mutex_);
  // Counts as a loss so that the run ends with a failure status although no client was refused by
  // name.
  ++lost_;
  return false;
}

Server::~Server() {
  for (auto& [number, thread] : threads_) thread.join();
}

void Server::reap() {
  std::vector<int> ended;
  {
    std::lock_guard lock(mutex_);
    // The list is taken under the lock but joined outside it, so other connections can end in the
    // meantime.
    ended.swap(ended_);
  }
  for (int number : ended) {
    auto found = threads_.find(number);
    if (found == threads_.end()) continue;
    found->second.join();
    threads_.erase(found);
  }
}

void Server::take_ended() {
  std::uint64_t count = 0;
  // One read returns the sum of all writes and sets the counter to zero, so three ends may cause a
  // single wake. It must come before reap: an end that arrives in between then leaves the
  // descriptor readable, and the loop comes round again.
  [[maybe_unused]] ssize_t ignored = ::read(done_.get(), &count, sizeof count);
  reap();
}

bool Server::start(int in_fd, int out_fd, platform::OwnedDescriptor owned) {
  int number = next_thread_++;
  {
    std::lock_guard lock(mutex_);
    // Counted before the thread exists, so its decrement cannot come first and the loop cannot
    // mistake a starting connection for none.
    ++active_;
  }
  try {
    threads_.emplace(number,
                     std::thread([this, number, in_fd, out_fd, owned = std::move(owned)]() mutable {
                       ConnectionEnd end = serve_connection(in_fd, out_fd, settings_, shared_);
                       // owned is empty when serving standard input and output, which are
                       // therefore left open.
                       if (owned) ::shutdown(owned.get(), SHUT_WR);
                       owned.reset();
                       // Held through the write below, so a loop that wakes finds active_, lost_
                       // and ended_ already up to date.
                       std::lock_guard lock(mutex_);
                       --active_;
                       lost_ += end.lost;
                       ended_.push_back(number);
                       std::uint64_t one = 1;
                       [[maybe_unused]] ssize_t ignored = ::write(done_.get(), &one, sizeof one);
                     }));
  } catch (const std::system_error& failure) {
    std::lock_guard lock(mutex_);
    // The thread never ran, so the count it would have lowered is put back here.
    --active_;
    ++lost_;  // its job was never read: the run fails
    shared_.log.note("pclprinter: a client turned away: no thread for it: " +
                     std::string(failure.what()));
    return false;
  }
  return true;
}

// Returns false only when the run must end at once; a short or failed read is ignored and the wait
// goes on.
bool Server::take_signal(int signal_fd) {
  signalfd_siginfo info{};
  if (::read(signal_fd, &info, sizeof info) != sizeof info) return true;
  stop_signal_ = static_cast<int>(info.ssi_signo);
  shared_.stop.raise();
  if (shared_.stop.level() == StopState::Level::now) {
    // The connection threads are not waited for, so the jobs they had begun are kept and reported
    // from here.
    for (const JobReport& report : shared_.active.keep_all(
             *settings_.folder, "cut short: pclprinter was stopped before the job was filed")) {
      shared_.log.report(report);
    }
    return false;
  }
  int waiting = active();
  if (waiting > 0) {
    shared_.log.note("pclprinter: stopping once the jobs begun are filed (" +
                     std::to_string(waiting) + (waiting == 1 ? " connection" : " connections") +
                     "); a second signal ends at once");
  }
  return true;
}

Server::Outcome Server::listen(platform::OwnedDescriptor& listening, int signal_fd) {
  if (!hears_ends()) return Outcome::stopped;
  for (;;) {
    bool running = shared_.stop.level() == StopState::Level::running;
    // Closing the socket as soon as a stop begins turns new clients away while the jobs already
    // begun are finished.
    if (!running) listening.reset();
    if (!running && active() == 0) return Outcome::stopped;
    int listen_fd = listening.get();
    // At the limit the socket is left out of the poll. It would otherwise stay readable and make
    // the loop spin; waiting clients queue in the backlog until a connection ends.
    bool accepting = running && active() < max_clients_;
    // The listening socket comes last so that a count of 2 leaves it out.
    pollfd waits[3] = {{signal_fd, POLLIN, 0}, {done_.get(), POLLIN, 0}, {listen_fd, POLLIN, 0}};
    if (::poll(waits, accepting ? 3 : 2, -1) < 0) {
      if (errno == EINTR) continue;
      shared_.log.note("pclprinter: poll: " + std::string(std::strerror(errno)));
      return Outcome::stopped;
    }
    if (waits[0].revents != 0 && !take_signal(signal_fd)) return Outcome::stopped_now;
    if (waits[1].revents != 0) take_ended();
    if (!accepting || waits[2].revents == 0) continue;
    platform::OwnedDescriptor client(::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC));
    if (!client) {
      // These three mean only that there is no client to take this time. After other errors, such
      // as running out of descriptors, the client stays queued and poll would return immediately,
      // hence the rest.
      if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) {
        shared_.log.note("pclprinter: accept: " + std::string(std::strerror(errno)));
        ::poll(nullptr, 0, kAcceptRestMs);
      }
      continue;
    }
    // Read before the call because the order in which arguments are evaluated is not fixed, and
    // the move could empty client first.
    int fd = client.get();
    start(fd, fd, std::move(client));
  }
}

Server::Outcome Server::serve_one(int in_fd, int out_fd, int signal_fd) {
  if (!hears_ends()) return Outcome::stopped;
  // start has already counted the loss, so the run still fails even though the outcome is done.
  if (!start(in_fd, out_fd, platform::OwnedDescriptor())) return Outcome::done;
  while (active() > 0) {
    pollfd waits[2] = {{signal_fd, POLLIN, 0}, {done_.get(), POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (waits[0].revents != 0 && !take_signal(signal_fd)) return Outcome::stopped_now;
    if (waits[1].revents != 0) take_ended();
  }
  // stop_signal_ is 0 until a signal has been read, which tells a stopped run from one whose job
  // simply ended.
  return stop_signal_ != 0 ? Outcome::stopped : Outcome::done;
}

}  // namespace pclprinter
