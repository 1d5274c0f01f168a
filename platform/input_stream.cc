/*
 * Reads a file through one buffer that each refill replaces whole, so a span handed out earlier
 * does not outlast the next refill. The inline get() and available() serve bytes from position_
 * on; the slow paths here take over when the buffer is used up or a byte is pushed back. Text mode
 * translates the buffer in place right after it is filled, so the readers see only translated
 * bytes. The end, once found, is remembered in at_end_ until unget, seek or look_at_start clears
 * it. A stream over memory has no descriptor and never refills.
 */
#include "platform/input_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr unsigned char kTextEnd = 0x1A;

}  // namespace

InputStream::InputStream(int fd, std::string name, StreamMode mode)
    : fd_(fd), name_(std::move(name)), mode_(mode) {}

Result<std::unique_ptr<InputStream>> InputStream::open(const std::string& path, StreamMode mode) {
  // O_NOCTTY keeps a terminal opened by its path from becoming the controlling terminal of the
  // process.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return last_error("open", path);
  return std::unique_ptr<InputStream>(new InputStream(fd, path, mode));
}

std::unique_ptr<InputStream> InputStream::from_bytes(std::string_view bytes, StreamMode mode) {
  std::unique_ptr<InputStream> stream(new InputStream(-1, "memory", mode));
  stream->buffer_.assign(bytes.begin(), bytes.end());
  // Translated here because refill, which does it for files, reads nothing without a descriptor.
  stream->translate_text();
  return stream;
}

// Drops CR bytes and cuts the buffer at a 1Ah byte, after which nothing more is read.
void InputStream::translate_text() {
  // An empty vector may have no storage, and memchr must not be given a null pointer.
  if (mode_ != StreamMode::text || buffer_.empty()) return;
  unsigned char* begin = buffer_.data();
  unsigned char* end = begin + buffer_.size();
  if (auto* text_end = static_cast<unsigned char*>(std::memchr(begin, kTextEnd, buffer_.size()))) {
    text_end_in_buffer_ = true;
    end = text_end;
  }
  // Move the runs between CR bytes together.
  unsigned char* kept = static_cast<unsigned char*>(std::memchr(begin, '\r', end - begin));
  // With no CR the loop is skipped, and the resize below only cuts at a 1Ah, if there was one.
  if (!kept) kept = end;
  // For "a\r\nb\r\n" kept starts at 1; "\nb" moves to 1 and "\n" to 3, which leaves the 4 bytes
  // "a\nb\n". The ranges may overlap, hence memmove.
  for (unsigned char* from = kept; from < end;) {
    ++from;  // past the CR
    auto* next = static_cast<unsigned char*>(std::memchr(from, '\r', end - from));
    if (!next) next = end;
    std::memmove(kept, from, next - from);
    kept += next - from;
    from = next;
  }
  buffer_.resize(static_cast<std::size_t>(kept - begin));
}

// Returns false at the end and on a read error alike, with the buffer empty; only error_ tells
// them apart.
bool InputStream::refill() {
  position_ = 0;
  for (;;) {
    if (!fd_ || failed() || text_end_in_buffer_) {
      buffer_.clear();
      return false;
    }
    buffer_.resize(kBufferSize);  // which clears only what the last read left short
    ssize_t got = ::read(fd_.get(), buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error_ = last_error("read", name_);
    buffer_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    if (got <= 0) return false;
    // A 1Ah as the first byte also leaves the buffer empty; the test at the top of the loop then
    // ends the stream without another read.
    translate_text();
    // Text mode can drop every byte of a read (all CR): then read on.
    if (!buffer_.empty()) return true;
  }
}

int InputStream::get_slow() {
  if (pushed_back_) {
    unsigned char c = *pushed_back_;
    pushed_back_.reset();
    return c;
  }
  // at_end_ is tested first so that a stream that has ended is not read again, which on a terminal
  // would wait for more input.
  if (position_ == buffer_.size() && (at_end_ || !refill())) {
    at_end_ = true;
    return kEnd;
  }
  return buffer_[position_++];
}

void InputStream::unget(unsigned char c) {
  at_end_ = false;
  // Stepping back over a byte already taken keeps the fast path of get(). After the end was met
  // the refill has emptied the buffer and position_ is 0, so the byte goes to pushed_back_
  // instead.
  if (position_ > 0 && !pushed_back_) {
    buffer_[--position_] = c;
  } else {
    pushed_back_ = c;
  }
}

std::span<const unsigned char> InputStream::available_slow() {
  if (pushed_back_) {
    // Rare: a byte pushed back before anything was read. Put it in front of the buffer.
    buffer_.insert(buffer_.begin() + static_cast<std::ptrdiff_t>(position_), *pushed_back_);
    // The byte now stands at position_, so the buffer is not used up and the refill below cannot
    // overwrite it.
    pushed_back_.reset();
  }
  if (position_ == buffer_.size() && (at_end_ || !refill())) {
    at_end_ = true;
    return {};
  }
  return std::span(buffer_).subspan(position_);
}

std::span<const unsigned char> InputStream::look_at_start() {
  std::span<const unsigned char> start = available();
  if (start.empty()) {
    // Both are cleared because a set at_end_ or error_ would keep the next call from reading, and
    // the end or failure has to be found there again.
    at_end_ = false;
    error_.reset();
  }
  return start;
}

std::size_t InputStream::read(std::span<unsigned char> bytes) {
  std::size_t count = 0;
  while (count < bytes.size()) {
    // available() has already put a pushed-back byte into the buffer, so consume() may simply
    // advance position_. A short count means the end or an error.
    std::span<const unsigned char> ready = available();
    if (ready.empty()) break;
    std::size_t take = std::min(bytes.size() - count, ready.size());
    std::memcpy(bytes.data() + count, ready.data(), take);
    consume(take);
    count += take;
  }
  return count;
}

Result<void> InputStream::seek(std::uint64_t offset) {
  pushed_back_.reset();
  at_end_ = false;
  if (!fd_) {
    // An offset past the bytes held is cut to their end, where the next read finds nothing.
    position_ = static_cast<std::size_t>(std::min<std::uint64_t>(offset, buffer_.size()));
    return {};
  }
  if (::lseek(fd_.get(), static_cast<off_t>(offset), SEEK_SET) < 0) {
    return last_error("lseek", name_);
  }
  // What was buffered belongs to the old position. Emptying it makes the next read start at the
  // new offset, which counts the file's own bytes, dropped CRs included. The 1Ah mark goes too, as
  // the new position may lie before it.
  buffer_.clear();
  position_ = 0;
  text_end_in_buffer_ = false;
  return {};
}

}  // namespace platform
