/*
 * Serves a single connection on a loopback port from a thread of its own, so that a test can print
 * to it and then compare what arrived.
 */
#pragma once

// For tests: a raw-port network printer on loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace platform::testing {

// A raw-port printer on loopback that keeps what it receives, or hangs up at once.
class LoopbackPrinter {
 public:
  explicit LoopbackPrinter(bool hang_up) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind picks a free one, which getsockname reads back for uri().
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(listener_, 1);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    server_ = std::thread([this, hang_up] {
      int peer = ::accept(listener_, nullptr, nullptr);
      if (hang_up) {
        // Lingering for 0 seconds makes close() reset the connection, so the client meets an error
        // instead of an orderly end.
        linger abort{1, 0};
        ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      } else {
        char chunk[4096];
        ssize_t got;
        while ((got = ::read(peer, chunk, sizeof chunk)) > 0) received_.append(chunk, got);
      }
      ::close(peer);
    });
  }
  ~LoopbackPrinter() {
    if (server_.joinable()) server_.join();
    ::close(listener_);
  }
  std::string uri() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  std::string received() {
    // The thread reads until the client closes; joining it first keeps received_ from being read
    // while it still grows.
    server_.join();
    return received_;
  }

 private:
  int listener_;
  int port_ = 0;
  std::thread server_;
  std::string received_;
};

}  // namespace platform::testing
