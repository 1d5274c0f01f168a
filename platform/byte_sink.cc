/*
 * Carries an output stream's bytes to an open file, a printer job or memory behind one interface.
 * The file and printer sinks own what they write to and are reached only through the factory
 * functions, so callers hold them as ByteSink pointers. Both descriptor sinks write through
 * write_all, which takes care of short writes.
 */
#include "platform/byte_sink.h"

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
  FileSink(OwnedDescriptor fd, std::string name) : fd_(std::move(fd)), name_(std::move(name)) {}

  std::optional<int> descriptor() const override {
    return fd_ ? std::optional<int>(fd_.get()) : std::nullopt;
  }
  Result<void> write(std::span<const unsigned char> bytes) override {
    return write_all(fd_.get(), bytes, name_);
  }
  Result<void> close() override {
    // With no descriptor held there is nothing to close, and that counts as success.
    if (!fd_) return {};
    // Ownership is given up before the close, so that its error reaches the caller here.
    return close_descriptor(fd_.release(), name_);
  }

 private:
  OwnedDescriptor fd_;
  std::string name_;
};

}  // namespace

std::unique_ptr<ByteSink> file_sink(OwnedDescriptor fd, std::string name) {
  return std::make_unique<FileSink>(std::move(fd), std::move(name));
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
