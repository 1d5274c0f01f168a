#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pclprinter/connection.h"
#include "platform/owned_descriptor.h"
#include "platform/result.h"

namespace pclprinter {

// "[ADDRESS:]PORT" ("9100", "127.0.0.1:9100", "[::1]:9100", "localhost:0"): a socket that
// listens there. An address alone, without a port, is refused.
platform::Result<platform::OwnedDescriptor> listen_on(const std::string& address);
// "127.0.0.1:9100": where a listening socket is bound.
std::string bound_address(int fd);

// Serves connections, each on a thread of its own and at most `max_clients` at once (the
// others wait to be accepted), until SIGINT, SIGTERM or SIGHUP: the first stops accepting and
// lets every job begun be filed, the second keeps the bytes of those not yet filed and ends.
class Server {
 public:
  enum class Outcome { done, stopped, stopped_now };

  Server(const ConnectionSettings& settings, const Shared& shared, int max_clients);
  // Waits for the connections still served.
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Until a stop, taking clients from `listening`, which the first stop closes so that new
  // clients are refused; `signal_fd` is a signalfd(2) for the three signals, which the caller
  // blocks in every thread.
  Outcome listen(platform::OwnedDescriptor& listening, int signal_fd);
  // The one client on `in_fd` and `out_fd`, until it is served or a second stop.
  Outcome serve_one(int in_fd, int out_fd, int signal_fd);

  // Jobs that the folder did not take, in all connections so far.
  int lost() const;
  // The signal that stopped the server, 0 for none.
  int stop_signal() const { return stop_signal_; }

 private:
  // False, said and counted as a client lost, when connections' ends cannot be heard.
  bool hears_ends();
  bool start(int in_fd, int out_fd, platform::OwnedDescriptor owned);
  // Reads a signal: false once it ends the server at once.
  bool take_signal(int signal_fd);
  int active() const;
  // Joins the threads of the connections that have ended.
  void reap();
  // Takes the count of ends from done_, then reaps.
  void take_ended();

  const ConnectionSettings& settings_;
  const Shared& shared_;
  int max_clients_;
  mutable std::mutex mutex_;
  std::map<int, std::thread> threads_;
  std::vector<int> ended_;  // of threads_, those done
  int next_thread_ = 0;
  int active_ = 0;
  int lost_ = 0;
  int stop_signal_ = 0;
  platform::OwnedDescriptor done_;  // an eventfd written as each connection ends
};

}  // namespace pclprinter
