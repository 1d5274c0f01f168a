#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "platform/owned_descriptor.h"
#include "platform/result.h"

namespace pclprinter {

// A file being written in the job folder under a temporary name (".pclprinter-XXXXXX.part"),
// removed when its owner goes unless it was given its name.
class PartFile {
 public:
  PartFile() = default;
  PartFile(int folder, std::string name, platform::OwnedDescriptor fd)
      : folder_(folder), name_(std::move(name)), fd_(std::move(fd)) {}
  PartFile(PartFile&& other) noexcept;
  PartFile& operator=(PartFile&& other) noexcept;
  ~PartFile() { remove(); }

  int fd() const { return fd_.get(); }
  const std::string& name() const { return name_; }
  // The file goes; nothing was named after it.
  void remove();
  // It has its name: nothing is left to remove.
  void named() { name_.clear(); }

 private:
  int folder_ = -1;
  std::string name_;
  platform::OwnedDescriptor fd_;
};

// The folder where jobs are filed. A file takes its name only once written whole, and never
// the name of a file that is there: an earlier job's, or one that another program files into
// the same folder at the same time.
class JobFolder {
 public:
  static platform::Result<JobFolder> open(const std::string& path);

  const std::string& path() const { return path_; }
  platform::Result<PartFile> part_file() const;
  // Gives `part` (written, flushed to disk here) the first free name made of `when`, a sequence
  // number from 1 and `safe_name`, with `extension` (".pdf"); no other of the job files
  // (.pdf, .pcl, .txt) may have that stem. The stem taken.
  platform::Result<std::string> file(PartFile& part, std::time_t when, std::string_view safe_name,
                                     std::string_view extension) const;
  // Writes `text` into STEM.txt beside a job's file.
  platform::Result<void> write_note(const std::string& stem, const std::string& text) const;
  // What the lines say of a file: the folder as given, then the name.
  std::string shown(const std::string& name) const;

 private:
  JobFolder(std::string path, platform::OwnedDescriptor fd)
      : path_(std::move(path)), fd_(std::move(fd)) {}
  bool stem_taken(const std::string& stem) const;

  std::string path_;
  platform::OwnedDescriptor fd_;
};

}  // namespace pclprinter
