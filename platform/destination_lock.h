#pragma once

#include <chrono>
#include <string>

#include "platform/result.h"

namespace platform {

// Holds a file or device destination for one whole job, so that jobs sent at the same time by
// several programs land one after another: an exclusive advisory lock on the open descriptor,
// which its close gives up. A program that has to wait for another's job says so (see
// printer_waits.h) once `notice` has gone by, and goes on waiting; a signal ends the wait as
// it ends the run. Where the file system has no such locks, the job goes on unlocked.
Result<void> hold_for_job(int fd, const std::string& name, std::chrono::milliseconds notice);

}  // namespace platform
