/*
 * Opens standard input as a stream over a file: directly when it is a regular file still at its
 * start, else through a temporary copy.
 */
#include "twoup/standard_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/spooled_input.h"
#include "platform/temporary_file.h"

namespace twoup {

platform::Result<std::unique_ptr<platform::InputStream>> open_standard_input() {
  const std::string here = "/dev/stdin";
  struct stat status {};
  if (::fstat(STDIN_FILENO, &status) != 0) {
    return platform::last_error("fstat", std::string(kStandardInputName));
  }
  // A pipe or terminal fails the first test, a file already read partway the second.
  if (S_ISREG(status.st_mode) && ::lseek(STDIN_FILENO, 0, SEEK_CUR) == 0) {
    return platform::InputStream::open(here, platform::StreamMode::binary);
  }

  auto copy = platform::create_temporary_file("twoup-");
  if (!copy) return copy.error();
  // Opened while the file still has a name; what is spooled through copy->fd afterwards lands in
  // the same file.
  auto stream = platform::InputStream::open(copy->path, platform::StreamMode::binary);
  ::unlink(copy->path.c_str());  // gone when the stream closes
  if (!stream) return stream;
  if (auto spooled = platform::spool_standard_input(copy->fd.get(), copy->path); !spooled) {
    return spooled.error();
  }
  return stream;
}

}  // namespace twoup
