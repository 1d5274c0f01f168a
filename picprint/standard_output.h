#pragma once

#include <optional>
#include <span>

#include "platform/output_stream.h"

namespace picprint {

// The job written to standard output ("-" as the output name): every byte goes to descriptor 1,
// which stays open for the caller.
class StandardOutput : public platform::OutputStream {
 public:
  StandardOutput() : OutputStream(platform::StreamMode::binary) {}
  ~StandardOutput() override;

  std::optional<int> descriptor() const override;

 protected:
  platform::Result<void> sink(std::span<const unsigned char> bytes) override;
  platform::Result<void> close_sink() override { return {}; }
};

}  // namespace picprint
