/*
 * Hands one-bit sheets to worker threads that encode them as PNG into files the callers own.
 * write() queues a sheet, work() takes it off and runs write_now(), and wait() returns once the
 * queue is empty and no worker is busy. The queue, the busy count, the stop flag and the first
 * failure are shared under one mutex, and one condition variable signals their changes. With no
 * threads, write() does the encoding itself.
 */
#include "pclrender/png_writers.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "pclrender/grey_png.h"
#include "platform/file_descriptor_io.h"

namespace pclrender {
namespace {

constexpr unsigned kMostThreads = 2;

struct Sink {
  int fd;
  int error = 0;
};

// Cairo takes back only a status, so the error code travels through the sink.
cairo_status_t write_to_sink(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<Sink*>(closure);
  platform::Result<void> written = platform::write_all(sink->fd, {data, length}, "");
  if (written) return CAIRO_STATUS_SUCCESS;
  sink->error = written.error().code;
  return CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

PngWriters::PngWriters(unsigned threads) : threads_(threads) {}

PngWriters::~PngWriters() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // Workers empty the queue before they stop, so the files of queued sheets must live until these
  // joins are done.
  for (std::thread& worker : workers_) worker.join();
}

unsigned PngWriters::threads_for_machine() {
  unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency() gives 0 when the count is unknown; then, as with one core, the caller's
  // thread does the writing.
  return std::min(kMostThreads, cores > 1 ? cores - 1 : 0);
}

std::optional<PngWriters::Failure> PngWriters::write_now(const Task& task) {
  Sink sink{task.file->fd()};
  cairo_status_t status = write_one_bit_png(task.sheet, write_to_sink, &sink, task.mark);
  if (status == CAIRO_STATUS_SUCCESS) {
    platform::Result<void> closed = task.file->close();
    if (closed) return std::nullopt;
    sink.error = closed.error().code;
    status = CAIRO_STATUS_WRITE_ERROR;
  }
  return Failure{task.file->path(), status, sink.error};
}

void PngWriters::write(OneBitPage sheet, ReplacedFile* file, std::string mark) {
  std::unique_lock lock(mutex_);
  // A thread is started only when those already running are all spoken for, so a second one comes
  // only if the first sheet is still queued or being written.
  if (workers_.size() < threads_ && busy_ + tasks_.size() >= workers_.size()) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      threads_ = static_cast<unsigned>(workers_.size());  // as many as the system gives
    }
  }
  if (threads_ == 0) {
    lock.unlock();
    std::optional<Failure> failure = write_now({std::move(sheet), file, std::move(mark)});
    lock.lock();
    if (failure && !failure_) failure_ = std::move(failure);
    return;
  }
  // With two threads, a third sheet blocks here until one of the first two is finished.
  changed_.wait(lock, [this] { return busy_ + tasks_.size() < threads_; });
  tasks_.push_back({std::move(sheet), file, std::move(mark)});
  lock.unlock();
  changed_.notify_all();
}

void PngWriters::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) return;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    // Counted before the lock is released; otherwise wait() could find the queue empty and return
    // while this sheet is still being written.
    ++busy_;
    lock.unlock();
    changed_.notify_all();
    std::optional<Failure> failure;
    try {
      failure = write_now(task);
    } catch (const std::bad_alloc&) {
      failure = Failure{task.file->path(), CAIRO_STATUS_NO_MEMORY, 0};
    }
    task = Task{OneBitPage(0, 0), nullptr, {}};  // its memory goes before the next is taken
    lock.lock();
    // Lowered only after the sheet's memory is freed, since write() admits the next sheet on this
    // count.
    --busy_;
    if (failure && !failure_) failure_ = std::move(failure);
    changed_.notify_all();
  }
}

std::optional<PngWriters::Failure> PngWriters::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return tasks_.empty() && busy_ == 0; });
  return failure_;
}

std::optional<PngWriters::Failure> PngWriters::failed() {
  std::lock_guard lock(mutex_);
  return failure_;
}

}  // namespace pclrender
