#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/output_stream.h"
#include "platform/owned_descriptor.h"
#include "platform/result.h"

namespace platform {

// A buffered input stream over a file, like a C stream. In text mode reading drops every CR
// byte and ends at the first 1Ah byte; binary mode delivers every byte. Text is translated a
// buffer at a time, as it is read.
class InputStream {
 public:
  static constexpr int kEnd = -1;

  // Opens a file for reading.
  static Result<std::unique_ptr<InputStream>> open(const std::string& path, StreamMode mode);
  // A stream over bytes in memory, for tests.
  static std::unique_ptr<InputStream> from_bytes(std::string_view bytes, StreamMode mode);

  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  // The next byte, or kEnd at the end or after a read error.
  int get() {
    if (position_ < buffer_.size() && !pushed_back_) return buffer_[position_++];
    return get_slow();
  }
  // Pushes one byte back; the next get() returns it. One byte of push-back is kept.
  void unget(unsigned char c);
  // The bytes that the next get() calls would return, as far as they are buffered (empty at the
  // end); consume() takes them. For readers that handle runs of bytes at a time.
  std::span<const unsigned char> available() {
    if (position_ < buffer_.size() && !pushed_back_) return std::span(buffer_).subspan(position_);
    return available_slow();
  }
  void consume(std::size_t count) { position_ += count; }
  // Before any reading: what the first read gives, not taken, as available() would give it; a
  // stream whose first read finds its end or fails is left as it was, to find it again.
  std::span<const unsigned char> look_at_start();
  // Reads up to bytes.size() bytes (binary mode); returns how many arrived.
  std::size_t read(std::span<unsigned char> bytes);
  // Moves to an absolute position from the start of the file.
  Result<void> seek(std::uint64_t offset);

  bool at_end() const { return at_end_; }
  bool failed() const { return error_.has_value(); }
  const std::optional<Error>& error() const { return error_; }

 private:
  InputStream(int fd, std::string name, StreamMode mode);
  int get_slow();
  std::span<const unsigned char> available_slow();
  bool refill();
  void translate_text();

  OwnedDescriptor fd_;
  std::string name_;
  StreamMode mode_;
  std::vector<unsigned char> buffer_;
  std::size_t position_ = 0;
  std::optional<unsigned char> pushed_back_;
  bool at_end_ = false;
  bool text_end_in_buffer_ = false;  // text mode: a 1Ah cut the buffer short
  std::optional<Error> error_;
};

}  // namespace platform
