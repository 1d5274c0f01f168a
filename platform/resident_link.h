#pragma once

// The connection between programs and the resident print filter: a Unix socket in the user's
// runtime directory (runtime_dir.h), carrying whole frames.

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"

namespace platform {

// The resident copy listens here for as long as it lives.
inline constexpr const char* kResidentSocket = "resident.sock";
// A second name of the same socket, there only while the filter is on: printing looks for it,
// and prints straight when it is missing.
inline constexpr const char* kPrinterSocket = "printer.sock";

enum class FrameType : std::uint8_t {
  print = 'P',       // bytes that a program prints; kLastChunk marks the end of its write
  data = 'D',        // bytes for the printer, answering print
  done = 'E',        // the chunk is through; payload: the printer status
  get_vector = 'G',  // payload: the vector number; answer: the handler, 4 bytes
  set_vector = 'S',  // payload: the vector number and the handler
  first_byte = 'F',  // payload: a handler; answer: the first byte at its entry
  identify = 'I',    // answer: the resident process's id, 4 bytes
  answer = 'A',
};
inline constexpr std::uint8_t kLastChunk = 1;
inline constexpr std::size_t kMaxPayload = 64 * 1024;

struct Frame {
  FrameType type = FrameType::answer;
  std::uint8_t flags = 0;
  std::vector<std::uint8_t> payload;
};

void put_u32(std::vector<std::uint8_t>& to, std::uint32_t value);
std::uint32_t get_u32(std::span<const std::uint8_t> from);

// One end of a connection. Owns its socket.
class ResidentLink {
 public:
  ResidentLink(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~ResidentLink();
  ResidentLink(ResidentLink&& other) noexcept;
  ResidentLink& operator=(ResidentLink&& other) noexcept;
  ResidentLink(const ResidentLink&) = delete;
  ResidentLink& operator=(const ResidentLink&) = delete;

  Result<void> send(FrameType type, std::uint8_t flags, std::span<const std::uint8_t> payload);
  Result<Frame> receive();
  // Sends a request and waits for its answer frame.
  Result<Frame> ask(FrameType type, std::span<const std::uint8_t> payload);
  // How long a send or receive may wait before it fails.
  void set_timeout(int seconds);

  int fd() const { return fd_; }

 private:
  int fd_;
  std::string name_;
};

// Connects to `name` in the runtime directory `dir`: only to a socket (never through a link)
// of this user's, served by a process of this user's.
Result<ResidentLink> connect_resident(const std::string& dir, const char* name);

// The resident copy's listening socket, dir/resident.sock, mode 0600.
class ResidentListener {
 public:
  // Replaces what is left of a copy that has gone, then binds and listens.
  static Result<ResidentListener> listen(const std::string& dir);
  ~ResidentListener();
  ResidentListener(ResidentListener&& other) noexcept;
  ResidentListener& operator=(ResidentListener&&) = delete;
  ResidentListener(const ResidentListener&) = delete;

  // The next connection; a peer of another user is turned away with an error.
  Result<ResidentLink> accept();
  // Whether dir/resident.sock is still this socket; once it is not, the copy is to end.
  bool still_bound() const;
  // Adds or removes the second name, dir/printer.sock.
  Result<void> set_printer_name(bool present);
  // Removes both names, if they are still this socket's.
  void remove_names();
  // Closes the socket here and leaves it to another process that holds it too.
  void hand_over();

  int fd() const { return fd_; }

 private:
  ResidentListener(int fd, std::string dir, dev_t device, ino_t inode)
      : fd_(fd), dir_(std::move(dir)), device_(device), inode_(inode) {}
  bool is_ours(const std::string& path) const;

  int fd_;
  std::string dir_;
  dev_t device_;
  ino_t inode_;
};

}  // namespace platform
