/*
 * Writes a stream's bytes to a descriptor it does not own, called "standard output" in errors.
 */
#include "cups/descriptor_output.h"

#include "platform/file_descriptor_io.h"

namespace cups {

// Closed here because sink() of this class can no longer be reached once the base destructor runs.
DescriptorOutput::~DescriptorOutput() { static_cast<void>(close()); }

platform::Result<void> DescriptorOutput::sink(std::span<const unsigned char> bytes) {
  return platform::write_all(fd_, bytes, "standard output");
}

}  // namespace cups
