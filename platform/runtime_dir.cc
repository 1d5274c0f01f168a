/*
 * Chooses the runtime directory from the environment, then checks what stands at that path and
 * returns the path or the first failure.
 */
#include "platform/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

std::string runtime_dir_path() {
  if (const char* dir = std::getenv("ZENKO_RUNTIME_DIR"); dir && *dir) return dir;
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) {
    return std::string(dir) + "/zenko";
  }
  return "/tmp/zenko-" + std::to_string(::geteuid());
}

Result<std::string> open_runtime_dir(CreateDir create) {
  std::string path = runtime_dir_path();
  // EEXIST passes, since whatever already has the name must still meet the checks below.
  if (create == CreateDir::yes && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return last_error("mkdir", path);
  }
  struct stat info {};
  // lstat reports a link itself, so a link to a directory fails S_ISDIR.
  if (::lstat(path.c_str(), &info) != 0) return last_error("lstat", path);
  if (!S_ISDIR(info.st_mode)) return Error{"lstat", path, ENOTDIR, {}};
  if (info.st_uid != ::geteuid()) {
    return Error{"lstat", path, 0, "owned by another user"};
  }
  // Mode 0750 leaves 050 here and is refused.
  if ((info.st_mode & 077) != 0) {
    return Error{"lstat", path, 0, "open to other users (needs mode 0700)"};
  }
  return path;
}

}  // namespace platform
