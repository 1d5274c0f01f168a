#pragma once

// A file that stands for a printer, read a job at a time.

#include <algorithm>
#include <string>
#include <utility>

#include "testsupport/temp_dir.h"

namespace platform::testing {

class PrinterFile {
 public:
  explicit PrinterFile(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  // What reached the printer since the last call.
  std::string printed() {
    std::string all = read_file(path_);
    std::string fresh = all.substr(std::min(seen_, all.size()));
    seen_ = all.size();
    return fresh;
  }

 private:
  std::string path_;
  std::size_t seen_ = 0;
};

}  // namespace platform::testing
