#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/owned_descriptor.h"
#include "platform/result.h"

namespace platform {

class PrintJob;

// Where an output stream's bytes go: a file, a printer, memory.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Receives the translated bytes, in order.
  virtual Result<void> write(std::span<const unsigned char> bytes) = 0;
  virtual Result<void> close() = 0;
  // The file descriptor of a file or device; none for a printer or memory.
  virtual std::optional<int> descriptor() const { return std::nullopt; }
  // Whether a printer's job goes through the marker filter.
  virtual bool filters_markers() const { return false; }
};

// Keeps every byte written.
class MemorySink : public ByteSink {
 public:
  Result<void> write(std::span<const unsigned char> bytes) override;
  Result<void> close() override { return {}; }
  const std::vector<unsigned char>& bytes() const { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
};

// Writes to a descriptor that is open already and stays open after the close, such as standard
// output; `target` names it in errors.
class OpenDescriptorSink : public ByteSink {
 public:
  OpenDescriptorSink(int fd, std::string target) : fd_(fd), target_(std::move(target)) {}
  Result<void> write(std::span<const unsigned char> bytes) override;
  Result<void> close() override { return {}; }
  std::optional<int> descriptor() const override { return fd_; }

 private:
  int fd_;
  std::string target_;
};

// Writes to the file open on `fd`, which its close closes; `name` names it in errors.
std::unique_ptr<ByteSink> file_sink(OwnedDescriptor fd, std::string name);

// Hands the bytes to a printer job through the printer service; the close ends the job.
std::unique_ptr<ByteSink> printer_sink(std::unique_ptr<PrintJob> job);

}  // namespace platform
