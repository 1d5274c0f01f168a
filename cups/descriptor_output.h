#pragma once

#include "platform/output_stream.h"

namespace cups {

// A stream onto a descriptor that is open already, such as standard output, where a filter's
// printer bytes go. Closing it checks the last write; the descriptor stays open.
class DescriptorOutput : public platform::OutputStream {
 public:
  DescriptorOutput(int fd, platform::StreamMode mode, Sending sending = Sending::in_caller)
      : OutputStream(mode, sending), fd_(fd) {}
  ~DescriptorOutput() override;

  std::optional<int> descriptor() const override { return fd_; }

 protected:
  platform::Result<void> sink(std::span<const unsigned char> bytes) override;
  platform::Result<void> close_sink() override { return {}; }

 private:
  int fd_;
};

}  // namespace cups
