#include "platform/resident_link.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

constexpr std::size_t kHeaderSize = 6;  // type, flags, 4-byte length
constexpr int kBacklog = 64;

Result<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return Error{"socket", path, ENAMETOOLONG, {}};
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

Result<void> check_peer(int fd, const std::string& name) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    return last_error("getsockopt", name);
  }
  if (peer.uid != ::geteuid()) return Error{"connect", name, EPERM, "peer of another user"};
  return {};
}

Result<void> read_exact(int fd, std::uint8_t* to, std::size_t size, const std::string& name) {
  while (size > 0) {
    ssize_t got = ::recv(fd, to, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return last_error("recv", name);
    }
    if (got == 0) return Error{"recv", name, 0, "connection closed"};
    to += got;
    size -= static_cast<std::size_t>(got);
  }
  return {};
}

Result<void> write_exact(int fd, const std::uint8_t* from, std::size_t size,
                         const std::string& name) {
  while (size > 0) {
    ssize_t sent = ::send(fd, from, size, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return last_error("send", name);
    }
    from += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return {};
}

}  // namespace

void put_u32(std::vector<std::uint8_t>& to, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) to.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t get_u32(std::span<const std::uint8_t> from) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4 && i < from.size(); ++i) value |= std::uint32_t{from[i]} << (8 * i);
  return value;
}

ResidentLink::~ResidentLink() {
  if (fd_ >= 0) ::close(fd_);
}

ResidentLink::ResidentLink(ResidentLink&& other) noexcept
    : fd_(other.fd_), name_(std::move(other.name_)) {
  other.fd_ = -1;
}

ResidentLink& ResidentLink::operator=(ResidentLink&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    name_ = std::move(other.name_);
    other.fd_ = -1;
  }
  return *this;
}

Result<void> ResidentLink::send(FrameType type, std::uint8_t flags,
                                std::span<const std::uint8_t> payload) {
  if (payload.size() > kMaxPayload) return Error{"send", name_, EMSGSIZE, {}};
  std::vector<std::uint8_t> header{static_cast<std::uint8_t>(type), flags};
  put_u32(header, static_cast<std::uint32_t>(payload.size()));
  if (Result<void> sent = write_exact(fd_, header.data(), header.size(), name_); !sent) return sent;
  return write_exact(fd_, payload.data(), payload.size(), name_);
}

Result<Frame> ResidentLink::receive() {
  std::uint8_t header[kHeaderSize];
  if (Result<void> got = read_exact(fd_, header, sizeof header, name_); !got) return got.error();
  std::uint32_t size = get_u32(std::span(header + 2, 4));
  if (size > kMaxPayload) return Error{"recv", name_, EMSGSIZE, {}};
  Frame frame{static_cast<FrameType>(header[0]), header[1], std::vector<std::uint8_t>(size)};
  if (Result<void> got = read_exact(fd_, frame.payload.data(), size, name_); !got) return got.error();
  return frame;
}

Result<Frame> ResidentLink::ask(FrameType type, std::span<const std::uint8_t> payload) {
  if (Result<void> sent = send(type, 0, payload); !sent) return sent.error();
  Result<Frame> answer = receive();
  if (answer && answer->type != FrameType::answer) {
    return Error{"recv", name_, EPROTO, {}};
  }
  return answer;
}

void ResidentLink::set_timeout(int seconds) {
  timeval limit{seconds, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

Result<ResidentLink> connect_resident(const std::string& dir, const char* name) {
  std::string path = dir + "/" + name;
  struct stat info {};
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

bool ResidentListener::is_ours(const std::string& path) const {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_dev == device_ &&
         info.st_ino == inode_;
}

bool ResidentListener::still_bound() const { return is_ours(dir_ + "/" + kResidentSocket); }

Result<void> ResidentListener::set_printer_name(bool present) {
  std::string printer = dir_ + "/" + kPrinterSocket;
  if (!present) {
    if (is_ours(printer) && ::unlink(printer.c_str()) != 0) return last_error("unlink", printer);
    return {};
  }
  if (is_ours(printer)) return {};
  ::unlink(printer.c_str());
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

void ResidentListener::hand_over() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
