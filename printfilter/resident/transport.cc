/*
 * Carries frames over a Unix stream socket whose name lives in the runtime directory. Received
 * bytes gather in in_, and take_frame cuts whole frames off its front; receive joins the two with
 * a poll. Both connect_resident and accept build a Connection only after check_peer has matched
 * the peer's user with this one. A Listener remembers the device and inode of the name it bound,
 * which tells it from a later socket of the same name.
 */
#include "printfilter/resident/transport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace printfilter::resident {
namespace {

using platform::Error;
using platform::last_error;
using platform::Result;

constexpr std::size_t kHeaderSize = 3;  // type, 16-bit length
constexpr int kBacklog = 64;

Result<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The closing zero needs room too: with the 108 bytes Linux gives sun_path, a path of 107
  // characters fits and one of 108 fails.
  if (path.size() >= sizeof address.sun_path) return Error{"socket", path, ENAMETOOLONG, {}};
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// The peer's process, if it is this user's.
Result<pid_t> check_peer(int fd, const std::string& name) {
  ucred peer{};
  socklen_t size = sizeof peer;
  // The kernel notes these credentials at connect for the accepting side and at listen for the
  // connecting side, so a client sees the process that called listen.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    return last_error("getsockopt", name);
  }
  if (peer.uid != ::geteuid()) return Error{"connect", name, EPERM, "peer of another user"};
  return peer.pid;
}

}  // namespace

Result<void> Connection::send(const Frame& frame, Waiting waiting) {
  if (frame.payload.size() > kMaxPayload) return Error{"send", name_, EMSGSIZE, {}};
  // Low byte first: a payload of 512 bytes (0x0200) gives the length bytes 0 and 2.
  std::vector<std::uint8_t> bytes{frame.type, static_cast<std::uint8_t>(frame.payload.size()),
                                  static_cast<std::uint8_t>(frame.payload.size() >> 8)};
  bytes.insert(bytes.end(), frame.payload.begin(), frame.payload.end());
  std::span<const std::uint8_t> left(bytes);
  int flags = MSG_NOSIGNAL | (waiting == Waiting::no ? MSG_DONTWAIT : 0);
  while (!left.empty()) {
    ssize_t sent = ::send(fd_.get(), left.data(), left.size(), flags);
    if (sent < 0) {
      if (errno == EINTR && waiting == Waiting::yes) continue;
      return last_error("send", name_);
    }
    // The socket may take only part of the bytes; the rest goes on the next pass. An error after a
    // partial send leaves the peer with an unfinished frame.
    left = left.subspan(static_cast<std::size_t>(sent));
  }
  return {};
}

Result<bool> Connection::read_available() {
  std::uint8_t chunk[1024];
  for (;;) {
    ssize_t got = ::recv(fd_.get(), chunk, sizeof chunk, MSG_DONTWAIT);
    if (got > 0) {
      in_.insert(in_.end(), chunk, chunk + got);
      // At most 4 * 515 = 2060 bytes may wait to be taken as frames, so a peer that keeps sending
      // cannot make in_ grow without end.
      if (in_.size() > 4 * (kHeaderSize + kMaxPayload)) return Error{"recv", name_, EPROTO, {}};
      continue;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    return last_error("recv", name_);
  }
}

Result<std::optional<Frame>> Connection::take_frame() {
  if (in_.size() < kHeaderSize) return std::optional<Frame>();
  std::size_t size = in_[1] | static_cast<std::size_t>(in_[2]) << 8;
  // Judged from the header alone, before the payload is there. The bytes stay in in_, so a later
  // call fails the same way.
  if (size > kMaxPayload) return Error{"recv", name_, EMSGSIZE, {}};
  if (in_.size() < kHeaderSize + size) return std::optional<Frame>();
  const auto end = in_.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + size);
  Frame frame{in_[0], {in_.begin() + kHeaderSize, end}};
  in_.erase(in_.begin(), end);
  return std::optional<Frame>(std::move(frame));
}

Result<std::optional<Frame>> Connection::receive(int milliseconds) {
  for (;;) {
    // Frames read earlier come first: poll knows nothing of bytes that are already in in_.
    Result<std::optional<Frame>> frame = take_frame();
    if (!frame || *frame) return frame;
    pollfd waiting{fd_.get(), POLLIN, 0};
    int ready = ::poll(&waiting, 1, milliseconds);
    if (ready < 0) return last_error("poll", name_);
    if (ready == 0) return std::optional<Frame>();
    Result<bool> open = read_available();
    if (!open) return open.error();
    if (!*open) {
      // The last read may have stored bytes before it met the end, so a whole frame among them is
      // still handed out; the close is reported once none is left.
      Result<std::optional<Frame>> last = take_frame();
      if (!last || *last) return last;
      return Error{"recv", name_, 0, "connection closed"};
    }
  }
}

Result<Connection> connect_resident(const RuntimeDir& dir) {
  std::string name = dir.path() + "/" + kResidentSocket;
  struct stat info {};
  if (::fstatat(dir.fd(), kResidentSocket, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return last_error("stat", name);
  }
  if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) {
    return Error{"connect", name, 0, "not a socket of this user's"};
  }
  Result<sockaddr_un> address = socket_address(dir.through_descriptor(kResidentSocket));
  if (!address) return address.error();
  platform::OwnedDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return last_error("socket", name);
  Result<pid_t> peer = Error{"connect", name, 0, {}};
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    peer = last_error("connect", name);
  } else {
    // Answers are waited for with poll; sends wait for room.
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    peer = check_peer(fd.get(), name);
  }
  if (!peer) return peer.error();
  return Connection(fd.release(), name, *peer);
}

Result<Listener> Listener::listen(const RuntimeDir& dir) {
  std::string name = dir.path() + "/" + kResidentSocket;
  Result<sockaddr_un> address = socket_address(dir.through_descriptor(kResidentSocket));
  if (!address) return address.error();
  // A name left by a copy that has gone; unlinkat never follows a link.
  ::unlinkat(dir.fd(), kResidentSocket, 0);
  platform::OwnedDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return last_error("socket", name);
  // bind creates the name with the permissions the umask leaves, here none for group and others.
  // The umask belongs to the whole process, so it is put back at once.
  mode_t old_mask = ::umask(077);
  int bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
  ::umask(old_mask);
  struct stat info {};
  if (bound != 0 || ::listen(fd.get(), kBacklog) != 0 ||
      ::fstatat(dir.fd(), kResidentSocket, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return last_error(bound != 0 ? "bind" : "listen", name);
  }
  // The identity comes from the name in the directory, since fstat on the descriptor would
  // describe the socket and not that file. The Listener keeps a pointer to dir, which must outlive
  // it.
  return Listener(fd.release(), dir, info.st_dev, info.st_ino);
}

Result<Connection> Listener::accept() {
  std::string name = dir_->path() + "/" + kResidentSocket;
  platform::OwnedDescriptor fd(
      ::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!fd) return last_error("accept", name);
  Result<pid_t> peer = check_peer(fd.get(), name);
  if (!peer) return peer.error();
  return Connection(fd.release(), name, *peer);
}

bool Listener::still_bound() const {
  struct stat info {};
  return ::fstatat(dir_->fd(), kResidentSocket, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISSOCK(info.st_mode) && info.st_dev == device_ && info.st_ino == inode_;
}

void Listener::remove_name() {
  // Without the check, a copy that ends late would take away the name of the one that replaced it.
  if (still_bound()) ::unlinkat(dir_->fd(), kResidentSocket, 0);
}

void Listener::hand_over() { fd_.reset(); }

}  // namespace printfilter::resident
