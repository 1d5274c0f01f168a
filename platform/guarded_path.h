#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/owned_descriptor.h"
#include "platform/result.h"

namespace platform {

// Paths walked by the rule of the kernel's protected_symlinks, whatever that setting: in a
// folder that users other than its owner may write, a symbolic link is followed only when it
// belongs to the user who runs the program or to the folder's owner, since anyone else's may
// have been planted there to lead the program to a file of their choosing. Elsewhere links are
// followed as open(2) follows them, such as the links that root made under /dev. Each name is
// looked at and opened relative to the folder held open, so none can be swapped in between.

// The last name of a walked path, in its folder, which is held open.
struct PathEnd {
  OwnedDescriptor folder;  // opened with O_PATH
  std::string name;        // one name in `folder`
  std::string shown;       // the path as walked, for messages
  // A link of /proc, such as the one behind /dev/stdout, which leads to a descriptor of this
  // process and which only the kernel can follow.
  bool magic = false;
};

enum class LastLink { follow, keep };

// Walks `path` to its last name: with LastLink::follow a link there is followed too, with keep
// it is left as it is. A link that the rule refuses is an error (EACCES) that names the link,
// its owner and its folder; one that is missing on the way, ENOENT; a missing last name is not
// an error.
Result<PathEnd> walk_path(const std::string& path, LastLink last);

// open(2) of `path` with `flags` and `mode`, through the links that the rule follows. A name
// that turns into a link between the walk and the open is walked again.
Result<int> open_guarded(const std::string& path, int flags, mode_t mode);

// stat(2) of what open_guarded would open.
Result<struct stat> stat_guarded(const std::string& path);

}  // namespace platform
