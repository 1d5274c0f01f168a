#pragma once

// Frames between the resident copy and its clients over a Unix stream socket in the runtime
// directory: a type byte, a 16-bit length (low byte first) and that many payload bytes.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/owned_descriptor.h"
#include "platform/result.h"
#include "printfilter/resident/runtime_dir.h"

namespace printfilter::resident {

// The resident copy listens here for as long as it lives.
inline constexpr const char* kResidentSocket = "resident.sock";
inline constexpr std::size_t kMaxPayload = 512;

struct Frame {
  std::uint8_t type = 0;
  std::vector<std::uint8_t> payload;
  bool operator==(const Frame&) const = default;
};

// One end of a connection. Owns its socket.
class Connection {
 public:
  Connection(int fd, std::string name, pid_t peer) : fd_(fd), name_(std::move(name)), peer_(peer) {}

  // Sends a whole frame. The resident copy sends without waiting (a peer that does not read is
  // an error); clients wait for room.
  enum class Waiting { no, yes };
  platform::Result<void> send(const Frame& frame, Waiting waiting = Waiting::yes);
  // Reads what the socket has now, without waiting. False at the peer's end.
  platform::Result<bool> read_available();
  // The next whole frame among the bytes read, if there is one; a frame too large is an error.
  platform::Result<std::optional<Frame>> take_frame();
  // Waits up to `milliseconds` (-1: for ever) for the next frame; nothing when the time is up.
  // An interrupted wait fails with EINTR; the peer's end fails too.
  platform::Result<std::optional<Frame>> receive(int milliseconds);

  int fd() const { return fd_.get(); }
  pid_t peer() const { return peer_; }

 private:
  platform::OwnedDescriptor fd_;
  std::string name_;
  pid_t peer_;
  std::vector<std::uint8_t> in_;
};

// Connects to the resident copy's socket in `dir`, without waiting: a copy whose queue of
// connections is full fails with EAGAIN, to be tried again. Only a process of this user's is
// accepted as the peer.
platform::Result<Connection> connect_resident(const RuntimeDir& dir);

// The resident copy's listening socket, dir/resident.sock, mode 0600.
class Listener {
 public:
  // Replaces what is left of a copy that has gone, then binds and listens.
  static platform::Result<Listener> listen(const RuntimeDir& dir);
  Listener(Listener&& other) noexcept = default;
  Listener& operator=(Listener&&) = delete;

  // The next connection, without waiting; a peer of another user is turned away with an error.
  platform::Result<Connection> accept();
  // Whether dir/resident.sock is still this socket; once it is not, the copy is to end.
  bool still_bound() const;
  // Removes the name, if it is still this socket's.
  void remove_name();
  // Closes the socket here and leaves it to another process that holds it too.
  void hand_over();

  int fd() const { return fd_.get(); }

 private:
  Listener(int fd, const RuntimeDir& dir, dev_t device, ino_t inode)
      : fd_(fd), dir_(&dir), device_(device), inode_(inode) {}

  platform::OwnedDescriptor fd_;
  const RuntimeDir* dir_;
  dev_t device_;
  ino_t inode_;
};

}  // namespace printfilter::resident
