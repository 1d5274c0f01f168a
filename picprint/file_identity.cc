/*
 * Asks the system for the device and inode numbers behind a path, with symbolic links followed, or
 * behind an open descriptor; a failed lookup of either kind gives no identity.
 */
#include "picprint/file_identity.h"

#include <sys/stat.h>

namespace picprint {
namespace {

FileIdentity identity_from(const struct stat& info) {
  return {info.st_dev, info.st_ino, S_ISDIR(info.st_mode)};
}

}  // namespace

std::optional<FileIdentity> identity_of_path(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return identity_from(info);
}

std::optional<FileIdentity> identity_of_descriptor(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return identity_from(info);
}

}  // namespace picprint
