/*
 * Carries framed messages between processes of one user over a local stream socket. A frame is a
 * 6-byte header and a payload of limited size; sending gathers frames into few calls, and
 * receiving reads ahead into a buffer from which headers and payloads are taken in turn. Output
 * can travel as pieces, either literal bytes or references into a chunk that the receiver has as
 * well. The listener binds the socket under one name, can add a second, and knows its own names by
 * device and inode.
 */
#include "platform/resident_link.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

constexpr std::size_t kHeaderSize = 6;  // type, flags, 4-byte length
constexpr int kBacklog = 64;
// Room for reading ahead: small at first, for requests and answers; two whole frames once a
// large one comes.
constexpr std::size_t kReadAhead = 4 * 1024;
constexpr std::size_t kReadAheadLarge = 2 * (kHeaderSize + kMaxPayload);
// iovec pieces in one sendmsg: well below any system's limit.
constexpr std::size_t kMaxPieces = 64;

Result<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return Error{"socket", path, ENAMETOOLONG, {}};
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// Asks the kernel who is at the other end; connecting and accepting both do this before the link
// is handed out.
Result<void> check_peer(int fd, const std::string& name) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    return last_error("getsockopt", name);
  }
  if (peer.uid != ::geteuid()) return Error{"connect", name, EPERM, "peer of another user"};
  return {};
}

}  // namespace

// Lowest byte first: 0x0102 goes out as 02 01 00 00.
void put_u32(std::vector<std::uint8_t>& to, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    to.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t get_u32(std::span<const std::uint8_t> from) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4 && i < from.size(); ++i) value |= std::uint32_t{from[i]} << (8 * i);
  return value;
}

namespace {

constexpr std::size_t kNumberBytesMax = 10;  // a 64-bit number, 7 bits a byte

// Reads 7 bits a byte, lowest first, with the high bit set on all but the last: AC 02 is 0x2C + (2
// << 7) = 300. `from` moves past the number on success and stays put when the number does not end
// within the bytes there or within ten.
bool take_number(std::span<const std::uint8_t>& from, std::size_t& value) {
  value = 0;
  for (std::size_t i = 0; i < from.size() && i < kNumberBytesMax; ++i) {
    value |= static_cast<std::size_t>(from[i] & 0x7F) << (7 * i);
    if ((from[i] & 0x80) == 0) {
      from = from.subspan(i + 1);
      return true;
    }
  }
  return false;
}

}  // namespace

// Makes room behind size_ without counting it as used; the caller moves size_ once it has written.
// Growing may move the buffer, so an earlier pointer no longer holds.
std::uint8_t* OutputPieces::room(std::size_t count) {
  if (encoded_.size() - size_ < count) {
    encoded_.resize(std::max(2 * encoded_.size(), size_ + count));
  }
  return encoded_.data() + size_;
}

std::uint8_t* OutputPieces::put_number(std::uint8_t* at, std::size_t value) {
  while (value >= 0x80) {
    *at++ = static_cast<std::uint8_t>(value | 0x80);
    value >>= 7;
  }
  *at++ = static_cast<std::uint8_t>(value);
  return at;
}

// Encodes literal bytes as twice their count, then the bytes: the even number tells them from a
// run, so 5 bytes begin with 10.
void OutputPieces::add_bytes(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // A piece goes whole into a payload: a long one is cut in pieces that each fill one.
    std::size_t used = size_ - payload_starts_.back();
    if (kMaxPayload - used <= kNumberBytesMax) {
      payload_starts_.push_back(size_);
      used = 0;
    }
    std::size_t count = std::min(bytes.size(), kMaxPayload - used - kNumberBytesMax);
    std::uint8_t* at = put_number(room(kNumberBytesMax + count), 2 * count);
    std::memcpy(at, bytes.data(), count);
    size_ = static_cast<std::size_t>(at + count - encoded_.data());
    bytes = bytes.subspan(count);
  }
}

// Encodes a stretch of the chunk as two numbers, an odd one for the count and then the bytes
// skipped since the last run: skipping 3 and taking 5 gives 11 and 3.
void OutputPieces::add_run(std::size_t skipped, std::size_t count) {
  if (size_ - payload_starts_.back() + 2 * kNumberBytesMax > kMaxPayload) {
    payload_starts_.push_back(size_);
  }
  std::uint8_t* at = put_number(room(2 * kNumberBytesMax), 2 * count + 1);
  at = put_number(at, skipped);
  size_ = static_cast<std::size_t>(at - encoded_.data());
}

// The spans point into encoded_, so they hold until more is added. With nothing added the one
// stretch is empty and is left out.
std::vector<std::span<const std::uint8_t>> OutputPieces::payloads() const {
  std::vector<std::span<const std::uint8_t>> payloads;
  for (std::size_t i = 0; i < payload_starts_.size(); ++i) {
    std::size_t end = i + 1 < payload_starts_.size() ? payload_starts_[i + 1] : size_;
    if (end > payload_starts_[i]) {
      payloads.push_back(std::span(encoded_).subspan(payload_starts_[i], end - payload_starts_[i]));
    }
  }
  return payloads;
}

void OutputPieces::clear() {
  size_ = 0;
  // One start is kept, as the add methods read back().
  payload_starts_.assign(1, 0);
}

// Takes one piece off the payload; `bytes` is a view into the payload or the chunk, not a copy.
// chunk_at carries the place in the chunk from run to run: at 10, a run that skips 3 and takes 5
// gives bytes 13 to 17 and leaves 18. After false the payload may be partly used up.
bool take_output_piece(std::span<const std::uint8_t>& payload, std::span<const std::uint8_t> chunk,
                       std::size_t& chunk_at, std::span<const std::uint8_t>& bytes) {
  std::size_t number = 0;
  if (!take_number(payload, number)) return false;
  std::size_t count = number / 2;
  if (number % 2 == 0) {
    if (count > payload.size()) return false;
    bytes = payload.first(count);
    payload = payload.subspan(count);
    return true;
  }
  std::size_t skipped = 0;
  if (!take_number(payload, skipped)) return false;
  // Compared by subtraction, so huge numbers cannot wrap round a sum; chunk_at must not be past
  // the chunk's end.
  if (skipped > chunk.size() - chunk_at || count > chunk.size() - chunk_at - skipped) return false;
  bytes = chunk.subspan(chunk_at + skipped, count);
  chunk_at += skipped + count;
  return true;
}

ResidentLink::~ResidentLink() {
  if (fd_ >= 0) ::close(fd_);
}

ResidentLink::ResidentLink(ResidentLink&& other) noexcept
    : fd_(other.fd_),
      name_(std::move(other.name_)),
      in_(std::move(other.in_)),
      in_begin_(other.in_begin_),
      in_end_(other.in_end_) {
  other.fd_ = -1;
  other.in_begin_ = other.in_end_ = 0;
}

ResidentLink& ResidentLink::operator=(ResidentLink&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    name_ = std::move(other.name_);
    in_ = std::move(other.in_);
    in_begin_ = other.in_begin_;
    in_end_ = other.in_end_;
    other.fd_ = -1;
    other.in_begin_ = other.in_end_ = 0;
  }
  return *this;
}

Result<void> ResidentLink::send(FrameType type, std::uint8_t flags,
                                std::span<const std::uint8_t> payload) {
  const OutgoingFrame frame{type, flags, payload};
  return send(std::span(&frame, 1));
}

Result<void> ResidentLink::send(std::span<const OutgoingFrame> frames) {
  // Sized at once, since the pieces point into it and growth would move the headers.
  std::vector<std::array<std::uint8_t, kHeaderSize>> headers(frames.size());
  std::vector<iovec> pieces;
  pieces.reserve(2 * frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const OutgoingFrame& frame = frames[i];
    // The loop ends before the first byte is sent, so a frame that is too large stops them all and
    // leaves the stream whole.
    if (frame.payload.size() > kMaxPayload) return Error{"send", name_, EMSGSIZE, {}};
    auto size = static_cast<std::uint32_t>(frame.payload.size());
    headers[i][0] = static_cast<std::uint8_t>(frame.type);
    headers[i][1] = frame.flags;
    for (int at = 0; at < 4; ++at) headers[i][2 + at] = static_cast<std::uint8_t>(size >> (8 * at));
    pieces.push_back({headers[i].data(), kHeaderSize});
    // sendmsg only reads the payload; iovec has no const form.
    if (size > 0) pieces.push_back({const_cast<std::uint8_t*>(frame.payload.data()), size});
  }
  // As many pieces a call as the system takes; a short send goes on where it stopped.
  std::size_t next = 0;
  while (next < pieces.size()) {
    msghdr message{};
    message.msg_iov = pieces.data() + next;
    message.msg_iovlen = std::min<std::size_t>(pieces.size() - next, kMaxPieces);
    ssize_t sent = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return last_error("send", name_);
    }
    // With pieces of 6 and 100 bytes and 50 sent, the header is done and the payload goes on at
    // byte 44 with 56 left.
    auto left = static_cast<std::size_t>(sent);
    while (next < pieces.size() && left >= pieces[next].iov_len) left -= pieces[next++].iov_len;
    if (left > 0) {
      pieces[next].iov_base = static_cast<std::uint8_t*>(pieces[next].iov_base) + left;
      pieces[next].iov_len -= left;
    }
  }
  return {};
}

// Sees to it that `count` unread bytes lie in one stretch from in_begin_. It may move or resize
// the buffer, which ends the views that receive_payload gave before.
Result<void> ResidentLink::fill(std::size_t count) {
  if (in_end_ - in_begin_ >= count) return {};
  if (in_.size() < kReadAhead) in_.resize(kReadAhead);
  if (in_.size() < count) in_.resize(kReadAheadLarge);
  if (in_.size() - in_begin_ < count) {
    // What is left moves to the front, to make room behind it.
    std::memmove(in_.data(), in_.data() + in_begin_, in_end_ - in_begin_);
    in_end_ -= in_begin_;
    in_begin_ = 0;
  }
  while (in_end_ - in_begin_ < count) {
    ssize_t got = ::recv(fd_, in_.data() + in_end_, in_.size() - in_end_, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return last_error("recv", name_);
    }
    if (got == 0) return Error{"recv", name_, 0, "connection closed"};
    in_end_ += static_cast<std::size_t>(got);
  }
  return {};
}

Result<FrameHeader> ResidentLink::receive_header() {
  if (Result<void> got = fill(kHeaderSize); !got) return got.error();
  const std::uint8_t* header = in_.data() + in_begin_;
  in_begin_ += kHeaderSize;
  FrameHeader frame{static_cast<FrameType>(header[0]), header[1],
                    get_u32(std::span(header + 2, 4))};
  // Checked before the payload is read, as fill has room for no more than two full frames.
  if (frame.size > kMaxPayload) return Error{"recv", name_, EMSGSIZE, {}};
  return frame;
}

// To be called with the size from the header just taken. The view holds until the next receive.
Result<std::span<const std::uint8_t>> ResidentLink::receive_payload(std::size_t size) {
  if (size == 0) return std::span<const std::uint8_t>();
  if (Result<void> got = fill(size); !got) return got.error();
  std::span<const std::uint8_t> payload(in_.data() + in_begin_, size);
  in_begin_ += size;
  return payload;
}

Result<Frame> ResidentLink::receive() {
  Result<FrameHeader> header = receive_header();
  if (!header) return header.error();
  Result<std::span<const std::uint8_t>> payload = receive_payload(header->size);
  if (!payload) return payload.error();
  return Frame{header->type, header->flags, {payload->begin(), payload->end()}};
}

Result<Frame> ResidentLink::ask(FrameType type, std::span<const std::uint8_t> payload) {
  if (Result<void> sent = send(type, 0, payload); !sent) return sent.error();
  Result<Frame> answer = receive();
  if (answer && answer->type != FrameType::answer) {
    return Error{"recv", name_, EPROTO, {}};
  }
  return answer;
}

// After the limit a blocked send or receive fails with EAGAIN; 0 seconds means no limit.
void ResidentLink::set_timeout(int seconds) {
  timeval limit{seconds, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

Result<ResidentLink> connect_resident(const std::string& dir, const char* name) {
  std::string path = dir + "/" + name;
  struct stat info {};
  // lstat, so that a symbolic link is refused and not followed.
  if (::lstat(path.c_str(), &info) != 0) return last_error("lstat", path);
  if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) {
    return Error{"connect", path, 0, "not a socket of this user's"};
  }
  Result<sockaddr_un> address = socket_address(path);
  if (!address) return address.error();
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return last_error("socket", path);
  ResidentLink link(fd, path);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return last_error("connect", path);
  }
  if (Result<void> peer = check_peer(fd, path); !peer) return peer.error();
  return link;
}

Result<ResidentListener> ResidentListener::listen(const std::string& dir) {
  std::string path = dir + "/" + kResidentSocket;
  Result<sockaddr_un> address = socket_address(path);
  if (!address) return address.error();
  // Names left by a copy that has gone; unlink never follows a link.
  ::unlink(path.c_str());
  ::unlink((dir + "/" + kPrinterSocket).c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return last_error("socket", path);
  // bind makes the socket file by the umask, so others get no access to it. The mask is the whole
  // process's and is put back at once.
  mode_t old_mask = ::umask(077);
  int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
  ::umask(old_mask);
  struct stat info {};
  if (bound != 0 || ::listen(fd, kBacklog) != 0 || ::lstat(path.c_str(), &info) != 0) {
    Error failure = last_error(bound != 0 ? "bind" : "listen", path);
    ::close(fd);
    return failure;
  }
  return ResidentListener(fd, dir, info.st_dev, info.st_ino);
}

ResidentListener::~ResidentListener() {
  if (fd_ >= 0) ::close(fd_);
}

ResidentListener::ResidentListener(ResidentListener&& other) noexcept
    : fd_(other.fd_), dir_(std::move(other.dir_)), device_(other.device_), inode_(other.inode_) {
  other.fd_ = -1;
}

Result<ResidentLink> ResidentListener::accept() {
  int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return last_error("accept", dir_);
  ResidentLink link(fd, dir_);
  if (Result<void> peer = check_peer(fd, dir_); !peer) return peer.error();
  return link;
}

// Goes by the device and inode noted in listen, which a hard link made by set_printer_name shares,
// so both names are recognized.
bool ResidentListener::is_ours(const std::string& path) const {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_dev == device_ &&
         info.st_ino == inode_;
}

bool ResidentListener::still_bound() const { return is_ours(dir_ + "/" + kResidentSocket); }

Result<void> ResidentListener::set_printer_name(bool present) {
  std::string printer = dir_ + "/" + kPrinterSocket;
  if (!present) {
    // A name that is not this listener's is left alone, and that counts as success.
    if (is_ours(printer) && ::unlink(printer.c_str()) != 0) return last_error("unlink", printer);
    return {};
  }
  if (is_ours(printer)) return {};
  ::unlink(printer.c_str());
  // A hard link gives the same socket a second name; link fails on a name in use, which is why the
  // unlink comes first.
  if (::link((dir_ + "/" + kResidentSocket).c_str(), printer.c_str()) != 0) {
    return last_error("link", printer);
  }
  return {};
}

void ResidentListener::remove_names() {
  set_printer_name(false).ok();
  std::string resident = dir_ + "/" + kResidentSocket;
  if (is_ours(resident)) ::unlink(resident.c_str());
}

// Stops listening here but leaves the names in place.
void ResidentListener::hand_over() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
