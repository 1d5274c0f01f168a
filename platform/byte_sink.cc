#include "platform/byte_sink.h"

#include <unistd.h>

#include "platform/file_descriptor_io.h"
#include "platform/printer_service.h"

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
  bool filters_markers() const override { return job_->filters_markers(); }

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

}  // namespace

std::unique_ptr<ByteSink> file_sink(int fd, std::string name) {
  return std::make_unique<FileSink>(fd, std::move(name));
}

std::unique_ptr<ByteSink> printer_sink(std::unique_ptr<PrintJob> job) {
  return std::make_unique<PrinterSink>(std::move(job));
}

Result<void> MemorySink::write(std::span<const unsigned char> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return {};
}

Result<void> OpenDescriptorSink::write(std::span<const unsigned char> bytes) {
  return write_all(fd_, bytes, target_);
}

}  // namespace platform
