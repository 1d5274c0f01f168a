#include "twoup/standard_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/file_descriptor_io.h"
#include "platform/owned_descriptor.h"

namespace twoup {
namespace {

constexpr int kStandardInput = 0;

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
  platform::OwnedDescriptor copy(::mkstemp(path.data()));
  if (!copy) return platform::last_error("mkstemp", path);
  auto stream = platform::InputStream::open(path, platform::StreamMode::binary);
  ::unlink(path.c_str());  // gone when the stream closes
  if (!stream) return stream;
  unsigned char buffer[64 * 1024];
  for (;;) {
    ssize_t got = ::read(kStandardInput, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return platform::last_error("read", std::string(kStandardInputName));
    if (got == 0) break;
    std::span<const unsigned char> bytes(buffer, static_cast<std::size_t>(got));
    if (auto wrote = platform::write_all(copy.get(), bytes, path); !wrote) {
      return wrote.error();
    }
  }
  return stream;
}

}  // namespace twoup
