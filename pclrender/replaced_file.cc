#include "pclrender/replaced_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include "platform/printer_waits.h"

namespace pclrender {
namespace {

// How often a pipe without a reader is tried again.
constexpr std::chrono::milliseconds kRetry{10};

// The folder part of a path, with its last slash; empty for a name in the current folder.
std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

mode_t creation_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

ReplacedFile::ReplacedFile(std::string path) : path_(std::move(path)) {
  struct stat existing {};
  bool in_place = ::stat(path_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode);
  if (!in_place) {
    std::size_t slash = path_.rfind('/');
    std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    temporary_ = std::make_unique<Temporary>();
    Temporary* temporary = temporary_.get();
    on_interrupt_ = std::make_unique<platform::InterruptAction>([temporary] {
      std::lock_guard lock(temporary->mutex);
      if (!temporary->name.empty()) ::unlink(temporary->name.c_str());
    });
    std::string name = folder_of(path_) + "." + base + ".XXXXXX";
    std::lock_guard lock(temporary->mutex);
    fd_.reset(::mkostemp(name.data(), O_CLOEXEC));
    if (fd_) {
      // As the file would have been created: its mode from the umask, not mkstemp's 0600.
      ::fchmod(fd_.get(), creation_mode());
      temporary->name = std::move(name);
      return;
    }
  }
  on_interrupt_.reset();
  temporary_.reset();
  open_in_place();
}

// Without blocking, so that a pipe that nobody reads yet is waited for in the open and the
// wait can be told.
void ReplacedFile::open_in_place() {
  auto tell_at = std::chrono::steady_clock::now() + platform::printer_waits().notice;
  bool told = false;
  for (;;) {
    fd_.reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666));
    if (fd_) break;
    if (errno == EINTR) continue;
    if (errno != ENXIO) {
      error_ = errno;
      return;
    }
    if (!told && std::chrono::steady_clock::now() >= tell_at) {
      platform::tell_waiting(path_ + ": waiting for a program to read the pipe");
      told = true;
    }
    std::this_thread::sleep_for(kRetry);
  }
  int flags = ::fcntl(fd_.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd_.get(), F_SETFL, flags & ~O_NONBLOCK);
}

ReplacedFile::~ReplacedFile() {
  fd_.reset();
  if (temporary_) ::unlink(temporary_->name.c_str());
}

platform::Result<void> ReplacedFile::close() {
  if (!fd_ && error_) return platform::Error{"open", path_, error_, {}};
  if (fd_) close_error_ = ::close(fd_.release()) == 0 ? 0 : errno;
  if (close_error_) return platform::Error{"close", path_, close_error_, {}};
  return {};
}

platform::Result<void> ReplacedFile::commit() {
  platform::Result<void> closed = close();
  if (!closed || !temporary_) return closed;
  if (std::rename(temporary_->name.c_str(), path_.c_str()) != 0) {
    return platform::last_error("rename", path_);
  }
  on_interrupt_.reset();  // first: the action reads the temporary name
  temporary_.reset();
  return {};
}

}  // namespace pclrender
