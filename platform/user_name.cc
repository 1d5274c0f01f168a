/*
 * Turns a uid into text through the reentrant lookup in the user database.
 */
#include "platform/user_name.h"

#include <pwd.h>

#include <vector>

namespace platform {

std::string user_name(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(4096);
  // An unknown uid also returns 0, leaving found null.
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    return found->pw_name;
  }
  return std::to_string(uid);
}

}  // namespace platform
