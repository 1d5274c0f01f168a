#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace picprint {

// Which file a name or descriptor stands for, whatever path leads to it (a hard link, "./").
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool directory = false;

  bool same_file(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

// None when there is no such file (or it cannot be looked at).
std::optional<FileIdentity> identity_of_path(const std::string& path);
std::optional<FileIdentity> identity_of_descriptor(int fd);

}  // namespace picprint
