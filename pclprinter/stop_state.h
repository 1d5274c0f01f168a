#pragma once

#include <atomic>

#include "platform/owned_descriptor.h"

namespace pclprinter {

// How far a stop has come, shared by the threads that serve connections: the first stop
// finishes the jobs begun, the second ends at once.
class StopState {
 public:
  enum class Level { running, finishing, now };

  StopState();
  // One step further; the wake descriptor is readable from the first.
  void raise();
  Level level() const { return level_.load(); }
  int wake_fd() const { return read_end_.get(); }

 private:
  std::atomic<Level> level_{Level::running};
  platform::OwnedDescriptor read_end_;
  platform::OwnedDescriptor write_end_;
};

}  // namespace pclprinter
