#pragma once

#include <string>
#include <string_view>

#include "platform/owned_descriptor.h"
#include "platform/result.h"

namespace platform {

// The folder for temporary files: TMPDIR, else /tmp.
std::string temporary_folder();

// A new empty file in the temporary folder, named `stem` and six random characters, its
// descriptor closed in programs that this one runs. The name is the caller's to unlink, once it
// has opened what it needs by it. Where none can be made, the error's target says so and names
// the folder as the user set it ("cannot make a temporary file in TMPDIR=/nonexistent").
struct TemporaryFile {
  OwnedDescriptor fd;
  std::string path;
};
Result<TemporaryFile> create_temporary_file(std::string_view stem);

}  // namespace platform
