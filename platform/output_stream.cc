#include "platform/output_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/device_name.h"
#include "platform/file_descriptor_io.h"
#include "platform/printer_port.h"
#include "platform/printer_service.h"

namespace platform {
namespace {

// Bytes for a printer device go through the printer service.
class PrinterOutput : public OutputStream {
 public:
  PrinterOutput(StreamMode mode, std::unique_ptr<PrinterPort> port)
      : OutputStream(mode), port_(std::move(port)) {}
  ~PrinterOutput() override { static_cast<void>(close()); }

 protected:
  Result<void> sink(std::span<const unsigned char> bytes) override {
    return print_characters(*port_, bytes);
  }
  Result<void> close_sink() override { return port_->close(); }

 private:
  std::unique_ptr<PrinterPort> port_;
};

class FileOutput : public OutputStream {
 public:
  FileOutput(StreamMode mode, int fd, std::string name)
      : OutputStream(mode), fd_(fd), name_(std::move(name)) {}
  ~FileOutput() override { static_cast<void>(close()); }

  std::optional<int> descriptor() const override {
    return fd_ >= 0 ? std::optional<int>(fd_) : std::nullopt;
  }

 protected:
  Result<void> sink(std::span<const unsigned char> bytes) override {
    return write_all(fd_, bytes, name_);
  }
  Result<void> close_sink() override {
    int fd = fd_;
    fd_ = -1;
    return close_descriptor(fd, name_);
  }

 private:
  int fd_;
  std::string name_;
};

}  // namespace

OutputStream::OutputStream(StreamMode mode)
    : mode_(mode), buffer_(std::make_unique_for_overwrite<unsigned char[]>(kBufferSize)) {}

void OutputStream::write_long(std::span<const unsigned char> bytes) {
  if (mode_ == StreamMode::binary && bytes.size() >= kBufferSize) {
    flush();
    if (!failed()) record(sink(bytes));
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
    if (used_ == kBufferSize) flush();
    bytes = bytes.subspan(run);
    if (!bytes.empty() && bytes.front() == '\n') {
      put('\n');
      bytes = bytes.subspan(1);
    }
  }
}

void OutputStream::flush() {
  if (used_ == 0) return;
  if (!failed() && !closed_) record(sink(std::span(buffer_.get(), used_)));
  used_ = 0;
}

void OutputStream::record(Result<void> result) {
  if (!result && !error_) error_ = result.error();
}

Result<void> OutputStream::close() {
  if (closed_) return error_ ? Result<void>(*error_) : Result<void>();
  flush();
  closed_ = true;
  record(close_sink());
  return error_ ? Result<void>(*error_) : Result<void>();
}

Result<std::unique_ptr<OutputStream>> open_output(std::string_view name, StreamMode mode) {
  if (std::optional<int> printer = printer_number(name)) {
    Result<std::unique_ptr<PrinterPort>> port = open_printer_port(*printer);
    if (!port) return port.error();
    return std::unique_ptr<OutputStream>(new PrinterOutput(mode, std::move(*port)));
  }
  std::string path(name);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return last_error("open", path);
  return std::unique_ptr<OutputStream>(new FileOutput(mode, fd, path));
}

std::string_view MemoryOutput::text() const {
  return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
}

Result<void> MemoryOutput::sink(std::span<const unsigned char> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return {};
}

}  // namespace platform
