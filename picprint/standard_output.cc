/*
 * Hands each span of job bytes straight to descriptor 1 through write_all, keeping no state
 * between calls.
 */
#include "picprint/standard_output.h"

#include <unistd.h>

#include "platform/file_descriptor_io.h"

namespace picprint {

std::optional<int> StandardOutputSink::descriptor() const { return STDOUT_FILENO; }

platform::Result<void> StandardOutputSink::write(std::span<const unsigned char> bytes) {
  return platform::write_all(STDOUT_FILENO, bytes, "standard output");
}

}  // namespace picprint
