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
  output = 'D',      // answering print: the bytes for the printer, as output pieces (below)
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

// What comes before a frame's payload.
struct FrameHeader {
  FrameType type = FrameType::answer;
  std::uint8_t flags = 0;
  std::uint32_t size = 0;
};

// A frame to send; the payload stays the caller's.
struct OutgoingFrame {
  FrameType type = FrameType::answer;
  std::uint8_t flags = 0;
  std::span<const std::uint8_t> payload;
};

void put_u32(std::vector<std::uint8_t>& to, std::uint32_t value);
std::uint32_t get_u32(std::span<const std::uint8_t> from);

// The bytes for the printer that answer a print chunk go back as pieces: bytes of the filter's
// own, and runs of the chunk's bytes that pass unchanged, which the program has at hand and so
// need not be sent back. A piece begins with a number, 7 bits a byte, low bits first, the top
// bit set in all bytes but the last: twice the piece's length, plus 1 for a run. The filter's
// bytes follow; a run has a second number, how many bytes of the chunk lie between the end of
// the run before it (or the chunk's start) and its own start.
class OutputPieces {
 public:
  void add_bytes(std::span<const std::uint8_t> bytes);
  void add_run(std::size_t skipped, std::size_t count);
  // The pieces as payloads of output frames, none above kMaxPayload, no piece split.
  std::vector<std::span<const std::uint8_t>> payloads() const;
  void clear();

 private:
  // Where `count` more bytes can go.
  std::uint8_t* room(std::size_t count);
  static std::uint8_t* put_number(std::uint8_t* at, std::size_t value);

  std::vector<std::uint8_t> encoded_;  // its first size_ bytes
  std::size_t size_ = 0;
  std::vector<std::size_t> payload_starts_{0};
};

// Takes the first piece off `payload`: `bytes` are the printer bytes it stands for, in the
// payload itself or in `chunk`; `chunk_at` is where the last run ended, 0 at first. False for
// a piece that is cut off or names bytes outside the chunk.
bool take_output_piece(std::span<const std::uint8_t>& payload, std::span<const std::uint8_t> chunk,
                       std::size_t& chunk_at, std::span<const std::uint8_t>& bytes);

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
  // Several frames in one system call, where the socket takes them at once.
  Result<void> send(std::span<const OutgoingFrame> frames);
  Result<Frame> receive();
  // The next frame in two steps, so that a large payload needs no copy of its own: its header,
  // then exactly header.size bytes of payload, valid until the next receive.
  Result<FrameHeader> receive_header();
  Result<std::span<const std::uint8_t>> receive_payload(std::size_t size);
  // Whether bytes that came from the socket wait here, which poll() cannot see.
  bool has_buffered() const { return in_begin_ < in_end_; }
  // Sends a request and waits for its answer frame.
  Result<Frame> ask(FrameType type, std::span<const std::uint8_t> payload);
  // How long a send or receive may wait before it fails.
  void set_timeout(int seconds);

  int fd() const { return fd_; }

 private:
  // Reads at least `count` bytes into the buffer, unless that many are there already.
  Result<void> fill(std::size_t count);

  int fd_;
  std::string name_;
  // Bytes read ahead, so that a frame and those behind it come in one system call.
  std::vector<std::uint8_t> in_;
  std::size_t in_begin_ = 0;
  std::size_t in_end_ = 0;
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
