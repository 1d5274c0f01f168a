#pragma once

#include <string>
#include <string_view>

namespace platform {

// Text that a user or a job gave (an option's value, a file name, a title), as a message quotes
// it: what a terminal or a log would take as a command becomes visible. Tab, LF, CR and ESC show
// as \t, \n, \r and \e; every other control character (C0, DEL and C1) and every byte that is no
// part of valid UTF-8 as \x and two lower-case hex digits, one a byte. Printable ASCII and valid
// UTF-8 stay as they are, a backslash too, so that plain text reads unchanged and what this
// returns comes back from it as it is.
std::string visible_text(std::string_view text);

}  // namespace platform
