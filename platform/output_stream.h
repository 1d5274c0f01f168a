#pragma once

#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/byte_sink.h"
#include "platform/result.h"

namespace platform {

// Text mode writes each LF as CR LF; binary mode passes every byte unchanged.
enum class StreamMode { text, binary };

class BufferSender;

// A buffered output stream over a sink, like a C stream: writes never fail on the spot; the
// first failure puts the stream into its error state, later writes are dropped, and close()
// reports it. A stream that is destroyed unclosed is flushed and closed first; it owns its sink,
// so the sink is still there for the sending thread until then.
class OutputStream {
 public:
  // Where full buffers are sent from: the writing thread, or a thread of the stream's own, so
  // that a slow sink (a printer) takes one buffer while the writer fills the next.
  enum class Sending { in_caller, in_background };

  OutputStream(StreamMode mode, std::unique_ptr<ByteSink> sink,
               Sending sending = Sending::in_caller);
  virtual ~OutputStream();
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  void put(unsigned char c) {
    if (c == '\n' && mode_ == StreamMode::text) put_raw('\r');
    put_raw(c);
  }
  void write(std::string_view text) {
    write(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
  }
  void write(std::span<const unsigned char> bytes) {
    if (bytes.size() > kShortWrite) return write_long(bytes);
    for (unsigned char c : bytes) put(c);
  }
  // Direct access for writers of runs of bytes: room for `count` bytes (at most 64 KiB) in the
  // buffer, then commit() of how many were put there. They go out untranslated: a line end
  // there is put with put_line_end().
  unsigned char* reserve(std::size_t count) {
    if (kBufferSize - used_ < count) send_buffer();
    return buffer_.get() + used_;
  }
  void commit(std::size_t count) {
    used_ += count;
    if (used_ == kBufferSize) send_buffer();
  }
  // Puts what an LF becomes (CR LF in text mode: at most 2 bytes) at `at`, in reserved room;
  // returns the position past it.
  unsigned char* put_line_end(unsigned char* at) const {
    if (mode_ == StreamMode::text) *at++ = '\r';
    *at++ = '\n';
    return at;
  }
  // Hands the buffered bytes on now, and waits until they are sent.
  void flush();

  // A write that failed in the background shows from the next full buffer or flush() on.
  bool failed() const { return error_.has_value(); }
  // Flushes and closes; fails when any write failed or the close itself does.
  Result<void> close();

  // The file descriptor of a file or device output; none for a printer or memory stream.
  std::optional<int> descriptor() const { return sink_->descriptor(); }
  // Whether a printer's job goes through the marker filter, while it is on.
  bool filters_markers() const { return sink_->filters_markers(); }

 protected:
  ByteSink& sink() { return *sink_; }
  const ByteSink& sink() const { return *sink_; }

 private:
  static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;
  static constexpr std::size_t kShortWrite = 16;

  void write_long(std::span<const unsigned char> bytes);
  void put_raw(unsigned char c) {
    buffer_[used_++] = c;
    if (used_ == kBufferSize) send_buffer();
  }
  // Hands the buffered bytes on, to be sent in the background where the stream does that.
  void send_buffer();
  void record(const Result<void>& result);

  StreamMode mode_;
  std::unique_ptr<ByteSink> sink_;
  std::unique_ptr<BufferSender> sender_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t used_ = 0;
  std::optional<Error> error_;
  bool closed_ = false;
};

// Opens a name for writing as DOS function 3Ch does: a printer device name (see
// device_name.h) opens that printer, any other name creates or empties a file.
Result<std::unique_ptr<OutputStream>> open_output(std::string_view name, StreamMode mode);

// A stream onto standard output, which stays open after the stream's close.
std::unique_ptr<OutputStream> standard_output_stream(StreamMode mode);

// A stream that keeps every byte written in memory, for a job that must be whole before any of it
// is sent (a damaged picture sends nothing).
class MemoryOutput : public OutputStream {
 public:
  explicit MemoryOutput(StreamMode mode = StreamMode::binary)
      : OutputStream(mode, std::make_unique<MemorySink>()) {}
  // The bytes received so far (flush first to see buffered ones).
  const std::vector<unsigned char>& bytes() const {
    return static_cast<const MemorySink&>(sink()).bytes();
  }
  std::string_view text() const;
};

}  // namespace platform
