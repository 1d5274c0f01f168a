#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/interrupt.h"
#include "platform/owned_descriptor.h"
#include "platform/result.h"

namespace pclrender {

// An output file written whole or not at all: the bytes go to a temporary file beside it, which
// takes the file's name only once complete, so that a drawing cut short (a signal, a full disk)
// leaves the file that was there before and no half-written one. A name that exists and is not
// a regular file (a device, a pipe), or a folder where no temporary file can be made, is
// written in place; a pipe with no reader yet is waited for, and the wait told after
// LASERKIT_NOTICE_DELAY. No link is followed on the way that another user may have planted
// (see platform/guarded_path.h): such a name is refused, and the refusal told.
class ReplacedFile {
 public:
  explicit ReplacedFile(std::string path);
  ~ReplacedFile();
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  const std::string& path() const { return path_; }
  // The descriptor to write to; -1 when the file could not be opened, with error().
  int fd() const { return fd_.get(); }
  // The errno of the failure to open, 0 when open.
  int error() const { return error_; }
  // Closes the file, which keeps its temporary name until commit().
  platform::Result<void> close();
  // Closes the file and gives it its name. Without it, the temporary file goes when the object
  // does.
  platform::Result<void> commit();

 private:
  void open_in_place();
  void refuse(const platform::Error& why);

  // Where the bytes go until commit(): held apart, for the interrupt action to remove. The
  // action is there before the file is, so that no signal finds the file without it.
  struct Temporary {
    std::mutex mutex;
    platform::OwnedDescriptor folder;  // where the file is made and renamed
    std::string base;                  // the name it takes there
    std::string name;                  // empty until the file is made
  };

  std::string path_;
  std::unique_ptr<Temporary> temporary_;
  platform::OwnedDescriptor fd_;
  int error_ = 0;
  int close_error_ = 0;
  std::unique_ptr<platform::InterruptAction> on_interrupt_;
};

}  // namespace pclrender
