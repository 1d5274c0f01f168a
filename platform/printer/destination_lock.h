#pragma once

#include <chrono>
#include <string>

#include "platform/result.h"
#include "platform/told_wait.h"

namespace platform {

// Holds a file or device destination for one whole job, so that jobs sent at the same time by
// several programs land one after another: a write lock (an open file description lock of
// fcntl(2)) on the open descriptor, which its close gives up. Only a process that may write to
// the destination can take such a lock, so a user who can only read it cannot hold up the jobs
// with a lock of flock(2). A read lock of fcntl(2), which anyone who may read can take, holds
// up a job only for the notice delay: the job then says which process, of which user, holds
// it, and goes on without the lock. A program that has to wait for another job says so once
// the delay has gone by, and goes on waiting; a signal ends the wait as it ends the run. One
// job's wait for its destination is told once, however many locks it waits for. A
// descriptor that is not open for writing (a directory) is held with flock(2) instead. Where
// the file system has no such locks, the job goes on unlocked.
Result<void> hold_for_job(int fd, const std::string& name, std::chrono::milliseconds notice);
Result<void> hold_for_job(int fd, const std::string& name, ToldWait& wait);

}  // namespace platform
