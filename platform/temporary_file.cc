#include "platform/temporary_file.h"

#include <fcntl.h>

#include <cstdlib>

namespace platform {

std::string temporary_folder() {
  const char* folder = std::getenv("TMPDIR");
  return folder && *folder ? folder : "/tmp";
}

Result<TemporaryFile> create_temporary_file(std::string_view stem) {
  const std::string folder = temporary_folder();
  std::string path = folder + "/" + std::string(stem) + "XXXXXX";
  OwnedDescriptor fd(::mkostemp(path.data(), O_CLOEXEC));
  if (!fd) {
    // The folder is what fails, and the user's setting is what to mend: no file name is shown.
    const char* set = std::getenv("TMPDIR");
    return last_error("mkstemp", "cannot make a temporary file in " +
                                     (set && *set ? "TMPDIR=" + folder : folder));
  }
  return TemporaryFile{std::move(fd), std::move(path)};
}

}  // namespace platform
