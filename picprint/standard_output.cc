#include "picprint/standard_output.h"

#include <unistd.h>

#include "platform/file_descriptor_io.h"

namespace picprint {

StandardOutput::~StandardOutput() { static_cast<void>(close()); }

std::optional<int> StandardOutput::descriptor() const { return STDOUT_FILENO; }

platform::Result<void> StandardOutput::sink(std::span<const unsigned char> bytes) {
  return platform::write_all(STDOUT_FILENO, bytes, "standard output");
}

}  // namespace picprint
