#include "platform/temporary_file.h"

#include <fcntl.h>

#include <cstdlib>

namespace platform {

std::string temporary_folder() {
  const char* folder = std::getenv("TMPDIR");
  return folder && *folder ? folder : "/tmp";
}

Result<TemporaryFile> create_temporary_file(std::string_view stem) {
  std::string path = temporary_folder() + "/" + std::string(stem) + "XXXXXX";
  OwnedDescriptor fd(::mkostemp(path.data(), O_CLOEXEC));
  if (!fd) return last_error("mkstemp", path);
  return TemporaryFile{std::move(fd), std::move(path)};
}

}  // namespace platform
