#pragma once

#include <cairo.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pclrender/one_bit_page.h"
#include "pclrender/replaced_file.h"

namespace pclrender {

// Writes one-bit sheets as PNG files on threads of their own, so that the sheets of a job are
// compressed on several cores while the next is drawn. At most as many sheets as threads wait
// at a time, so that memory stays bounded; with no thread each is written at once.
class PngWriters {
 public:
  struct Failure {
    std::string path;
    cairo_status_t status = CAIRO_STATUS_WRITE_ERROR;
    int error = 0;  // errno of the write or the close, or 0 when libpng failed
  };

  explicit PngWriters(unsigned threads);  // fewer when the system makes no more
  ~PngWriters();
  PngWriters(const PngWriters&) = delete;
  PngWriters& operator=(const PngWriters&) = delete;

  // Writes the sheet into `file`, open and kept by the caller until wait(), and closes it.
  void write(OneBitPage sheet, ReplacedFile* file, std::string mark);
  // Waits until every sheet given is written; the first that failed, if any.
  std::optional<Failure> wait();
  // The first sheet that failed so far.
  std::optional<Failure> failed();

  // Threads for a machine: its cores but one, at most two.
  static unsigned threads_for_machine();

 private:
  struct Task {
    OneBitPage sheet;
    ReplacedFile* file;
    std::string mark;
  };
  static std::optional<Failure> write_now(const Task& task);
  void work();

  unsigned threads_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Task> tasks_;
  unsigned busy_ = 0;
  bool stopping_ = false;
  std::optional<Failure> failure_;
};

}  // namespace pclrender
