/*
 * Opens the connection that a printer's bytes are sent through. open_printer_port looks up the
 * destination and hands over to the opener for its kind; files, sockets and commands share a base
 * class that owns one file descriptor, while rendering is left to open_render_port. A caller sends
 * as often as it needs and then calls close to learn whether the end went well, because the
 * destructors here clean up but drop errors.
 */
#include "platform/printer_port.h"

#include <fcntl.h>
#include <netdb.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_descriptor_io.h"
#include "platform/printer_destination.h"
#include "platform/render_port.h"

namespace platform {
namespace {

// A file or device: bytes are appended, the way a printer keeps what it was sent.
class DescriptorPort : public PrinterPort {
 public:
  DescriptorPort(int printer, int fd, std::string name)
      : PrinterPort(printer), fd_(fd), name_(std::move(name)) {}
  ~DescriptorPort() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Result<void> send(std::span<const unsigned char> bytes) override {
    return write_all(fd_, bytes, name_);
  }
  // Clears fd_ before closing, so that a second call returns success and the destructor cannot
  // close a number that may by then belong to another file.
  Result<void> close() override {
    if (fd_ < 0) return {};
    int fd = fd_;
    fd_ = -1;
    return close_descriptor(fd, name_);
  }

 protected:
  int fd_;
  std::string name_;
};

// A network printer's raw port. A peer that goes away is an error, never a SIGPIPE.
class SocketPort : public DescriptorPort {
 public:
  using DescriptorPort::DescriptorPort;

  // The kernel may take only part: if it takes 600 of 1000 bytes, the loop goes on with the last
  // 400. A call interrupted by a signal is tried again.
  Result<void> send(std::span<const unsigned char> bytes) override {
    while (!bytes.empty()) {
      ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent < 0) {
        if (errno == EINTR) continue;
        return last_error("send", name_);
      }
      bytes = bytes.subspan(static_cast<std::size_t>(sent));
    }
    return {};
  }
};

// A shell command reading the bytes on its standard input.
class CommandPort : public DescriptorPort {
 public:
  CommandPort(int printer, int fd, std::string name, pid_t child)
      : DescriptorPort(printer, fd, std::move(name)), child_(child) {}
  // Reaps the child when nobody called close, since the base destructor would only close the pipe.
  // This can block until the command ends.
  ~CommandPort() override {
    if (child_ > 0) {
      CommandPort::close().ok();
    }
  }

  // The pipe must be closed first: the command sees the end of its input only then, and waiting
  // earlier could last forever. A failed waitpid is reported before a failed close of the pipe,
  // and that before the command's own end, so exit 3 gives "command exited with status 3".
  Result<void> close() override {
    Result<void> closed = DescriptorPort::close();
    if (child_ <= 0) return closed;
    int status = 0;
    pid_t child = child_;
    child_ = -1;
    while (::waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) return last_error("waitpid", name_);
    }
    if (!closed) return closed;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    std::string detail = WIFEXITED(status)
                             ? "command exited with status " + std::to_string(WEXITSTATUS(status))
                             : "command ended by signal " + std::to_string(WTERMSIG(status));
    return Error{"command", name_, 0, detail};
  }

 private:
  // Set to -1 before the wait, so the child is not waited for twice.
  pid_t child_;
};

Result<std::unique_ptr<PrinterPort>> open_path(int printer, const PrinterDestination& where,
                                               const std::string& name) {
  // The default /dev/lpN is never created; a path the user set is, like a spool file.
  int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | (where.configured ? O_CREAT : 0);
  int fd = ::open(where.path.c_str(), flags, 0666);
  if (fd < 0) return last_error("open", name);
  return std::unique_ptr<PrinterPort>(new DescriptorPort(printer, fd, name));
}

Result<std::unique_ptr<PrinterPort>> open_socket(int printer, const PrinterDestination& where,
                                                 const std::string& name) {
  // The family stays unspecified, so both IPv4 and IPv6 addresses can be found. They are tried in
  // order until one connects; if none does, the last error is returned.
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int lookup = ::getaddrinfo(where.host.c_str(), where.port.c_str(), &hints, &found);
  if (lookup != 0) return Error{"getaddrinfo", name, 0, ::gai_strerror(lookup)};
  Error failure{"connect", name, ECONNREFUSED, {}};
  for (addrinfo* address = found; address; address = address->ai_next) {
    int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC,
                      address->ai_protocol);
    if (fd < 0) {
      failure = last_error("socket", name);
      continue;
    }
    if (::connect(fd, address->ai_addr, address->ai_addrlen) == 0) {
      ::freeaddrinfo(found);
      return std::unique_ptr<PrinterPort>(new SocketPort(printer, fd, name));
    }
    // Taken before the close, which could change errno.
    failure = last_error("connect", name);
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return failure;
}

Result<std::unique_ptr<PrinterPort>> open_command(int printer, const PrinterDestination& where,
                                                  const std::string& name) {
  int pipe_ends[2];
  // Close-on-exec keeps the write end out of the command, which would otherwise hold its own input
  // open and never see its end.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return last_error("pipe", name);
  pid_t child = ::fork();
  if (child < 0) {
    Error failure = last_error("fork", name);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    return failure;
  }
  // The child leaves through _exit, so it does not flush output buffered by the parent a second
  // time. The 127 comes back through close as the command's exit status.
  if (child == 0) {
    ::dup2(pipe_ends[0], STDIN_FILENO);
    ::execl("/bin/sh", "sh", "-c", where.command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_ends[0]);
  // A command that ends early makes the next write fail with EPIPE instead of killing us.
  ::signal(SIGPIPE, SIG_IGN);
  return std::unique_ptr<PrinterPort>(new CommandPort(printer, pipe_ends[1], name, child));
}

}  // namespace

Result<std::unique_ptr<PrinterPort>> open_printer_port(int printer) {
  PrinterDestination where = destination_of(printer);
  std::string name = where.describe(printer);
  switch (where.kind) {
    case PrinterDestination::Kind::socket:
      return open_socket(printer, where, name);
    case PrinterDestination::Kind::command:
      return open_command(printer, where, name);
    case PrinterDestination::Kind::render:
      return open_render_port(printer, where, name);
    case PrinterDestination::Kind::path:
      break;
  }
  return open_path(printer, where, name);
}

}  // namespace platform
