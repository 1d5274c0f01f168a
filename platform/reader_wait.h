#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "platform/result.h"

namespace platform {

// Opens `path` for writing with open(2)'s `flags` and `mode`. A named pipe that nothing reads
// yet is waited for, as open(2) would wait, but the user is told what is waited for once
// `notice` has gone by (see printer_waits.h), and the wait gives up when a signal is ending the
// run. Any other file opens as open(2) opens it, but through no link that another user may have
// planted (see guarded_path.h). `name` names the destination in messages.
// Gives the descriptor, in blocking mode.
Result<int> open_for_writing(const std::string& path, int flags, mode_t mode,
                             const std::string& name, std::chrono::milliseconds notice);

}  // namespace platform
