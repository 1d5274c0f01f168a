#pragma once

#include <chrono>
#include <string>

#include "platform/owned_descriptor.h"
#include "platform/result.h"

namespace platform {

// Holds a file or device destination for one whole job, so that jobs sent at the same time by
// several programs land one after another: a write lock (an open file description lock of
// fcntl(2)) on the open descriptor, which its close gives up. Only a process that may write to
// the destination can take such a lock, so a user who can only read it cannot hold up the jobs
// with a lock of flock(2). A read lock of fcntl(2) still can: that wait says which process, of
// which user, holds it. A program that has to wait says so (see printer_waits.h) once `notice`
// has gone by, and goes on waiting; a signal ends the wait as it ends the run. A descriptor
// that is not open for writing (a directory) is held with flock(2) instead. Where the file
// system has no such locks, the job goes on unlocked.
Result<void> hold_for_job(int fd, const std::string& name, std::chrono::milliseconds notice);

// Holds the destination through a lock file of its own at `path`, created when missing with
// write permission only (less the umask), so that no one who cannot send jobs can even open it.
// Gives the descriptor, which holds the destination until it is closed.
Result<OwnedDescriptor> hold_lock_file_for_job(const std::string& path, const std::string& name,
                                               std::chrono::milliseconds notice);

}  // namespace platform
