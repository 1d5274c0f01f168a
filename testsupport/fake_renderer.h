#pragma once

// A stand-in for pclrender, to be named in LASERKIT_PCLRENDER: it records its arguments and the
// job it was given, and exits as told.

#include <sys/stat.h>

#include <string>

#include "testsupport/temp_dir.h"

namespace platform::testing {

class FakeRenderer {
 public:
  // `says` goes to its standard error, as pclrender's messages do.
  explicit FakeRenderer(int exit_code, const std::string& says = "") {
    script_ = dir_.file("fake-pclrender");
    write_file(script_, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + dir_.file("arguments") +
                            "'\ncat > '" + dir_.file("job") + "'\nprintf '" + says +
                            "' >&2\nexit " + std::to_string(exit_code) + "\n");
    ::chmod(script_.c_str(), 0755);
  }
  const std::string& script() const { return script_; }
  std::string arguments() const { return read_file(dir_.file("arguments")); }
  std::string job() const { return read_file(dir_.file("job")); }

 private:
  TempDir dir_;
  std::string script_;
};

}  // namespace platform::testing
