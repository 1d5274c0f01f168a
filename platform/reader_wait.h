#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "platform/owned_descriptor.h"
#include "platform/result.h"

namespace platform {

// Opens `path` for writing with open(2)'s `flags` and `mode`: the one way a file, a device or a
// named pipe is opened for the bytes of a printer or an output. A named pipe that nothing reads
// yet is waited for, as open(2) would wait, but as a told wait (see told_wait.h): the user is
// told what is waited for once `notice` has gone by, and a signal that is ending the run ends
// it. Any other file opens as open(2) opens it, but through no link that another user may have
// planted (see guarded_path.h). `name` names the destination in messages. Gives the descriptor,
// in blocking mode.
Result<OwnedDescriptor> open_for_writing(const std::string& path, int flags, mode_t mode,
                                         const std::string& name, std::chrono::milliseconds notice);

}  // namespace platform
