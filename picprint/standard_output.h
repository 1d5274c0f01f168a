#pragma once

#include <optional>
#include <span>

#include "platform/output_stream.h"

namespace picprint {

// The job written to standard output ("-" as the output name): every byte goes to descriptor 1,
// which stays open for the caller.
class StandardOutputSink : public platform::ByteSink {
 public:
  platform::Result<void> write(std::span<const unsigned char> bytes) override;
  platform::Result<void> close() override { return {}; }
  std::optional<int> descriptor() const override;
};

}  // namespace picprint
