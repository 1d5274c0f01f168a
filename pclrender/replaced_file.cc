#include "pclrender/replaced_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

#include "platform/guarded_path.h"
#include "platform/printer_waits.h"
#include "platform/reader_wait.h"

namespace pclrender {
namespace {

// How many names a temporary file tries before the folder counts as one where none can be made.
constexpr int kTemporaryNames = 100;

mode_t creation_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// ".BASE.XXXXXX", the X's at random, as mkstemp(3) makes them.
std::string temporary_name(const std::string& base) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char noise[6] = {};
  if (::getrandom(noise, sizeof noise, GRND_NONBLOCK) != sizeof noise) {
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    for (unsigned char& byte : noise) byte = static_cast<unsigned char>(now >>= 5);
  }
  std::string name = "." + base + ".";
  for (unsigned char byte : noise) name += kLetters[byte % (sizeof kLetters - 1)];
  return name;
}

// Whether the output goes into what the name leads to rather than replacing the name: a device
// or a pipe, directly or through a link, or a descriptor of this process (/dev/stdout).
platform::Result<bool> written_in_place(const std::string& path, const platform::PathEnd& end) {
  struct stat there {};
  if (::fstatat(end.folder.get(), end.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  if (!S_ISLNK(there.st_mode)) return !S_ISREG(there.st_mode);
  platform::Result<platform::PathEnd> led_to =
      platform::walk_path(path, platform::LastLink::follow);
  if (!led_to) return led_to.error();
  if (led_to->magic) return true;
  int look = ::fstatat(led_to->folder.get(), led_to->name.c_str(), &there, AT_SYMLINK_NOFOLLOW);
  return look == 0 && !S_ISREG(there.st_mode);
}

}  // namespace

ReplacedFile::ReplacedFile(std::string path) : path_(std::move(path)) {
  platform::Result<platform::PathEnd> end = platform::walk_path(path_, platform::LastLink::keep);
  if (!end) {
    refuse(end.error());
    return;
  }
  platform::Result<bool> in_place = written_in_place(path_, *end);
  if (!in_place) {
    refuse(in_place.error());
    return;
  }
  if (!*in_place) {
    temporary_ = std::make_unique<Temporary>();
    Temporary* temporary = temporary_.get();
    temporary->folder = std::move(end->folder);
    temporary->base = end->name;
    on_interrupt_ = std::make_unique<platform::InterruptAction>([temporary] {
      std::lock_guard lock(temporary->mutex);
      if (!temporary->name.empty()) ::unlinkat(temporary->folder.get(), temporary->name.c_str(), 0);
    });
    std::lock_guard lock(temporary->mutex);
    for (int attempt = 0; attempt < kTemporaryNames && !fd_; ++attempt) {
      std::string name = temporary_name(temporary->base);
      fd_.reset(::openat(temporary->folder.get(), name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (fd_) {
        // As the file would have been created: its mode from the umask, not 0600.
        ::fchmod(fd_.get(), creation_mode());
        temporary->name = std::move(name);
        return;
      }
      if (errno != EEXIST) break;
    }
  }
  on_interrupt_.reset();
  temporary_.reset();
  open_in_place();
}

// A name that no link of the rule in guarded_path.h may lead through: said, and the file is
// not opened.
void ReplacedFile::refuse(const platform::Error& why) {
  if (!why.detail.empty()) platform::tell_waiting(path_ + ": " + why.detail);
  error_ = why.code != 0 ? why.code : EACCES;
}

// A pipe that nobody reads yet is waited for, and the wait told.
void ReplacedFile::open_in_place() {
  platform::Result<platform::OwnedDescriptor> opened =
      platform::open_for_writing(path_, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666, path_,
                                 platform::printer_waits().notice);
  if (!opened) {
    refuse(opened.error());
    return;
  }
  fd_ = std::move(*opened);
}

ReplacedFile::~ReplacedFile() {
  fd_.reset();
  on_interrupt_.reset();
  if (temporary_) ::unlinkat(temporary_->folder.get(), temporary_->name.c_str(), 0);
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
  int folder = temporary_->folder.get();
  if (::renameat(folder, temporary_->name.c_str(), folder, temporary_->base.c_str()) != 0) {
    return platform::last_error("rename", path_);
  }
  on_interrupt_.reset();  // first: the action reads the temporary name
  temporary_.reset();
  return {};
}

}  // namespace pclrender
