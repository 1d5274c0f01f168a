#include "twoup/standard_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace twoup {
namespace {

constexpr int kStandardInput = 0;

// Closes a descriptor at the end of the scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

platform::Result<void> write_all(int fd, const char* bytes, std::size_t size,
                                 const std::string& path) {
  while (size > 0) {
    ssize_t wrote = ::write(fd, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return platform::last_error("write", path);
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return {};
}

std::string temporary_directory() {
  const char* directory = std::getenv("TMPDIR");
  return directory && *directory ? directory : "/tmp";
}

}  // namespace

platform::Result<std::unique_ptr<platform::InputStream>> open_standard_input() {
  const std::string here = "/dev/stdin";
  struct stat status {};
  if (::fstat(kStandardInput, &status) != 0) {
    return platform::last_error("fstat", std::string(kStandardInputName));
  }
  if (S_ISREG(status.st_mode) && ::lseek(kStandardInput, 0, SEEK_CUR) == 0) {
    return platform::InputStream::open(here, platform::StreamMode::binary);
  }

  std::string path = temporary_directory() + "/twoup-XXXXXX";
  Descriptor copy(::mkstemp(path.data()));
  if (copy.get() < 0) return platform::last_error("mkstemp", path);
  auto stream = platform::InputStream::open(path, platform::StreamMode::binary);
  ::unlink(path.c_str());  // gone when the stream closes
  if (!stream) return stream;
  char buffer[64 * 1024];
  for (;;) {
    ssize_t got = ::read(kStandardInput, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return platform::last_error("read", std::string(kStandardInputName));
    if (got == 0) break;
    if (auto wrote = write_all(copy.get(), buffer, static_cast<std::size_t>(got), path); !wrote) {
      return wrote.error();
    }
  }
  return stream;
}

void fill_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    int filled =
        fd == kStandardInput ? ::open("/dev/null", O_RDONLY) : ::open("/dev/full", O_WRONLY);
    if (filled == -1) filled = ::open("/dev/null", O_RDWR);
    if (filled != fd) return;
  }
}

}  // namespace twoup
