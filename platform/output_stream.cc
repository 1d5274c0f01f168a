/*
 * Collects written bytes in one 64 KiB buffer and hands them to a sink, either directly or through
 * a background sender. The first failure is kept, stops further sending and comes back from
 * close(). Whatever touches the sink directly must flush first, since the flush waits for the
 * sender and keeps the bytes in order.
 */
#include "platform/output_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/buffer_sender.h"
#include "platform/device_name.h"
#include "platform/printer_service.h"
#include "platform/printer_waits.h"
#include "platform/reader_wait.h"

namespace platform {

OutputStream::OutputStream(StreamMode mode, std::unique_ptr<ByteSink> sink, Sending sending)
    : mode_(mode),
      sink_(std::move(sink)),
      buffer_(std::make_unique_for_overwrite<unsigned char[]>(kBufferSize)) {
  if (sending == Sending::in_background) {
    try {
      sender_ = std::make_unique<BufferSender>(*sink_, kBufferSize);
    } catch (const std::system_error&) {
      // No thread to be had: the writer sends its buffers itself.
    }
  }
}

OutputStream::~OutputStream() { close().ok(); }

void OutputStream::write_long(std::span<const unsigned char> bytes) {
  // Text mode can't take this way past the buffer, as its line ends still have to be translated.
  if (mode_ == StreamMode::binary && bytes.size() >= kBufferSize) {
    flush();  // which leaves the sender idle
    if (!failed()) record(sink_->write(bytes));
    return;
  }
  // used_ is below kBufferSize here, so each pass copies something or consumes an LF. With 6 bytes
  // of room and 20 to write, an LF at index 10: 6 are copied and the buffer is sent, then 4 more,
  // then CR LF, then the last 9.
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
  // Reset even when the bytes were dropped: put_raw() stores without a check and relies on there
  // being room.
  used_ = 0;
}

void OutputStream::flush() {
  send_buffer();
  if (sender_) record(sender_->wait());
}

void OutputStream::record(const Result<void>& result) {
  if (!result && !error_) error_ = result.error();
}

Result<void> OutputStream::close() {
  if (closed_) return error_ ? Result<void>(*error_) : Result<void>();
  flush();
  // The sender works on *sink_, so it has to go before the sink is closed.
  sender_.reset();
  closed_ = true;
  record(sink_->close());
  return error_ ? Result<void>(*error_) : Result<void>();
}

Result<std::unique_ptr<OutputStream>> open_output(std::string_view name, StreamMode mode) {
  if (std::optional<int> printer = printer_number(name)) {
    Result<std::unique_ptr<PrintJob>> job = PrintJob::open(*printer);
    if (!job) return job.error();
    return std::make_unique<OutputStream>(mode, printer_sink(std::move(*job)),
                                          OutputStream::Sending::in_background);
  }
  std::string path(name);
  // O_NOCTTY keeps a terminal opened by name from becoming the controlling terminal of the
  // process.
  Result<OwnedDescriptor> fd =
      open_for_writing(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666, path,
                       printer_waits().notice);
  if (!fd) return fd.error();
  return std::make_unique<OutputStream>(mode, file_sink(std::move(*fd), path));
}

std::string_view MemoryOutput::text() const {
  // The view points into the sink's own bytes, so it may dangle once more of them arrive.
  const std::vector<unsigned char>& kept = bytes();
  return {reinterpret_cast<const char*>(kept.data()), kept.size()};
}

std::unique_ptr<OutputStream> standard_output_stream(StreamMode mode) {
  return std::make_unique<OutputStream>(
      mode, std::make_unique<OpenDescriptorSink>(STDOUT_FILENO, "standard output"));
}

}  // namespace platform
