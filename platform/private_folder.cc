/*
 * Opens a directory and hands back its descriptor only after checking owner and mode on that
 * descriptor, so the checks hold for the folder that was opened even if the path is changed
 * meanwhile.
 */
#include "platform/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

Result<OwnedDescriptor> open_private_folder(const std::string& path, CreateFolder create,
                                            const std::string& what) {
  auto refused = [&](int code, std::string detail) {
    return Error{what, path, code, std::move(detail)};
  };
  // An existing name is accepted here because the steps below judge it.
  if (create == CreateFolder::yes && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return refused(errno, {});
  }
  OwnedDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    // Saved before lstat can overwrite errno.
    int code = errno;
    struct stat info {};
    if ((code == ELOOP || code == ENOTDIR) && ::lstat(path.c_str(), &info) == 0 &&
        S_ISLNK(info.st_mode)) {
      return refused(0, "a symbolic link, not a directory");
    }
    return refused(code, {});
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return last_error("fstat", path);
  if (info.st_uid != ::geteuid()) return refused(0, "owned by another user");
  // Mode 0750 leaves 050 here and is refused.
  if ((info.st_mode & 077) != 0) return refused(0, "open to other users (needs mode 0700)");
  return fd;
}

}  // namespace platform
