#include "platform/output_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/device_name.h"
#include "platform/file_descriptor_io.h"
#include "platform/interrupt.h"
#include "platform/interrupted_output.h"
#include "platform/printer_service.h"
#include "platform/printer_waits.h"
#include "platform/reader_wait.h"

namespace platform {
namespace {

// Bytes for a printer device go through the printer service.
class PrinterSink : public ByteSink {
 public:
  explicit PrinterSink(std::unique_ptr<PrintJob> job) : job_(std::move(job)) {}

  Result<void> write(std::span<const unsigned char> bytes) override {
    return print_characters(*job_, bytes);
  }
  Result<void> close() override { return job_->close(); }

 private:
  std::unique_ptr<PrintJob> job_;
};

class FileSink : public ByteSink {
 public:
  FileSink(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~FileSink() override {
    if (fd_ >= 0) ::close(fd_);
  }

  std::optional<int> descriptor() const override {
    return fd_ >= 0 ? std::optional<int>(fd_) : std::nullopt;
  }
  Result<void> write(std::span<const unsigned char> bytes) override {
    return write_all(fd_, bytes, name_);
  }
  Result<void> close() override {
    if (fd_ < 0) return {};
    int fd = fd_;
    fd_ = -1;
    return close_descriptor(fd, name_);
  }

 private:
  int fd_;
  std::string name_;
};

std::unique_ptr<unsigned char[]> new_buffer(std::size_t size) {
  return std::make_unique_for_overwrite<unsigned char[]>(size);
}

}  // namespace

// Sends the stream's full buffers to its sink from a thread of its own, in order. A few may
// be queued, so that the writer goes on filling while the thread is slow to wake. When a signal
// is ending the run and the printer is too slow to take them in time, the buffers queued before
// it and not yet sent are dropped (see interrupted_output.h): the job's end that the program
// writes next must reach the printer in the little time left.
class OutputStream::Sender {
 public:
  explicit Sender(OutputStream& stream) : stream_(stream), thread_([this] { run(); }) {}
  ~Sender() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_one();
    thread_.join();
  }

  // Queues the `size` bytes in `buffer`, once there is room, and gives back an empty buffer.
  // Reports the first failure so far.
  Result<void> send(std::unique_ptr<unsigned char[]>& buffer, std::size_t size) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < kQueued; });
    queue_.push_back({std::move(buffer), size, interrupt_signal() == 0});
    if (spare_.empty()) {
      buffer = new_buffer(kBufferSize);
    } else {
      buffer = std::move(spare_.back());
      spare_.pop_back();
    }
    Result<void> so_far = result();
    lock.unlock();
    changed_.notify_one();
    return so_far;
  }
  // Waits until everything queued is sent; reports the first failure.
  Result<void> wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty(); });
    return result();
  }

 private:
  static constexpr std::size_t kQueued = 3;  // buffers handed over, the one being sent included

  struct Full {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size;
    bool before_signal;  // queued while no signal was ending the run
  };

  // Under the lock, with no buffer being sent.
  void drop_if_interrupted() {
    if (!SignalDrain::dropping()) return;
    while (!queue_.empty() && queue_.front().before_signal) {
      spare_.push_back(std::move(queue_.front().bytes));
      queue_.pop_front();
    }
  }

  Result<void> result() const { return error_ ? Result<void>(*error_) : Result<void>(); }

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
      drop_if_interrupted();
      changed_.notify_one();
      if (queue_.empty()) {
        if (stopping_) return;
        continue;
      }
      // The buffer stays queued, and counted, until it is sent.
      std::span<const unsigned char> bytes(queue_.front().bytes.get(), queue_.front().size);
      const bool before_signal = queue_.front().before_signal;
      bool failed = error_.has_value();  // then the bytes are dropped, as the stream's are
      lock.unlock();
      Result<void> sent = Result<void>();
      if (!failed) {
        HandedBeforeSignal handed(before_signal);
        sent = stream_.sink_->write(bytes);
      }
      lock.lock();
      if (!sent) error_ = sent.error();
      spare_.push_back(std::move(queue_.front().bytes));
      queue_.pop_front();
      changed_.notify_one();
    }
  }

  OutputStream& stream_;
  std::mutex mutex_;
  // A buffer queued or sent, or the end. Only one of the two threads waits at a time.
  std::condition_variable changed_;
  std::deque<Full> queue_;
  std::vector<std::unique_ptr<unsigned char[]>> spare_;  // sent, to be filled again
  bool stopping_ = false;
  std::optional<Error> error_;
  std::thread thread_;
};

OutputStream::OutputStream(StreamMode mode, std::unique_ptr<ByteSink> sink, Sending sending)
    : mode_(mode), sink_(std::move(sink)), buffer_(new_buffer(kBufferSize)) {
  if (sending == Sending::in_background) {
    try {
      sender_ = std::make_unique<Sender>(*this);
    } catch (const std::system_error&) {
      // No thread to be had: the writer sends its buffers itself.
    }
  }
}

OutputStream::~OutputStream() { close().ok(); }

void OutputStream::write_long(std::span<const unsigned char> bytes) {
  if (mode_ == StreamMode::binary && bytes.size() >= kBufferSize) {
    flush();  // which leaves the sender idle
    if (!failed()) record(sink_->write(bytes));
    return;
  }
  while (!bytes.empty()) {
    // Copy up to the next line end (text mode) or the buffer's end in one go.
    std::size_t run = std::min(bytes.size(), kBufferSize - used_);
    if (mode_ == StreamMode::text) {
      const void* line_end = std::memchr(bytes.data(), '\n', run);
      if (line_end) run = static_cast<const unsigned char*>(line_end) - bytes.data();
    }
    std::memcpy(buffer_.get() + used_, bytes.data(), run);
    used_ += run;
    if (used_ == kBufferSize) send_buffer();
    bytes = bytes.subspan(run);
    if (!bytes.empty() && bytes.front() == '\n') {
      put('\n');
      bytes = bytes.subspan(1);
    }
  }
}

void OutputStream::send_buffer() {
  if (used_ == 0) return;
  if (!failed() && !closed_) {
    record(sender_ ? sender_->send(buffer_, used_) : sink_->write(std::span(buffer_.get(), used_)));
  }
  used_ = 0;
}

void OutputStream::flush() {
  send_buffer();
  if (sender_) record(sender_->wait());
}

void OutputStream::record(Result<void> result) {
  if (!result && !error_) error_ = result.error();
}

Result<void> OutputStream::close() {
  if (closed_) return error_ ? Result<void>(*error_) : Result<void>();
  flush();
  sender_.reset();
  closed_ = true;
  record(sink_->close());
  return error_ ? Result<void>(*error_) : Result<void>();
}

Result<std::unique_ptr<OutputStream>> open_output(std::string_view name, StreamMode mode) {
  if (std::optional<int> printer = printer_number(name)) {
    Result<std::unique_ptr<PrintJob>> job = PrintJob::open(*printer);
    if (!job) return job.error();
    return std::make_unique<OutputStream>(mode, std::make_unique<PrinterSink>(std::move(*job)),
                                          OutputStream::Sending::in_background);
  }
  std::string path(name);
  Result<int> fd = open_for_writing(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666,
                                    path, printer_waits().notice);
  if (!fd) return fd.error();
  return std::make_unique<OutputStream>(mode, std::make_unique<FileSink>(*fd, path));
}

std::string_view MemoryOutput::text() const {
  const std::vector<unsigned char>& kept = bytes();
  return {reinterpret_cast<const char*>(kept.data()), kept.size()};
}

Result<void> MemorySink::write(std::span<const unsigned char> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return {};
}

std::unique_ptr<OutputStream> standard_output_stream(StreamMode mode) {
  return std::make_unique<OutputStream>(
      mode, std::make_unique<OpenDescriptorSink>(STDOUT_FILENO, "standard output"));
}

Result<void> OpenDescriptorSink::write(std::span<const unsigned char> bytes) {
  return write_all(fd_, bytes, target_);
}

}  // namespace platform
