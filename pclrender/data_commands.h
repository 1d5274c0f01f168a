#pragma once

namespace pclrender {

// Whether a command is followed by as many data bytes as its value gives. Only the commands of
// the table carry data: ESC &k#W, for one, ends without any, and so does a command not known.
// `letter` is the parameter's letter in upper case; `group` is 0 where the command has none.
bool carries_data(char parameterized, char group, char letter);

}  // namespace pclrender
