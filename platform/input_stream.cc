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

InputStream::~InputStream() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::unique_ptr<InputStream>> InputStream::open(const std::string& path, StreamMode mode) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return last_error("open", path);
  return std::unique_ptr<InputStream>(new InputStream(fd, path, mode));
}

std::unique_ptr<InputStream> InputStream::from_bytes(std::string_view bytes, StreamMode mode) {
  std::unique_ptr<InputStream> stream(new InputStream(-1, "memory", mode));
  stream->buffer_.assign(bytes.begin(), bytes.end());
  return stream;
}

bool InputStream::refill() {
  if (fd_ < 0 || failed()) return false;
  buffer_.resize(kBufferSize);
  position_ = 0;
  for (;;) {
    ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error_ = last_error("read", name_);
    buffer_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return got > 0;
  }
}

int InputStream::get() {
  if (pushed_back_) {
    unsigned char c = *pushed_back_;
    pushed_back_.reset();
    return c;
  }
  for (;;) {
    if (at_end_) return kEnd;
    if (position_ == buffer_.size() && !refill()) {
      at_end_ = true;
      return kEnd;
    }
    unsigned char c = buffer_[position_++];
    if (mode_ == StreamMode::text) {
      if (c == '\r') continue;
      if (c == kTextEnd) {
        at_end_ = true;
        return kEnd;
      }
    }
    return c;
  }
}

void InputStream::unget(unsigned char c) {
  pushed_back_ = c;
  at_end_ = false;
}

std::size_t InputStream::read(std::span<unsigned char> bytes) {
  std::size_t count = 0;
  if (pushed_back_ && !bytes.empty()) {
    bytes[count++] = *pushed_back_;
    pushed_back_.reset();
  }
  while (count < bytes.size() && !at_end_) {
    if (position_ == buffer_.size() && !refill()) {
      at_end_ = true;
      break;
    }
    std::size_t take = std::min(bytes.size() - count, buffer_.size() - position_);
    std::memcpy(bytes.data() + count, buffer_.data() + position_, take);
    position_ += take;
    count += take;
  }
  return count;
}

Result<void> InputStream::seek(std::uint64_t offset) {
  pushed_back_.reset();
  at_end_ = false;
  if (fd_ < 0) {
    position_ = static_cast<std::size_t>(std::min<std::uint64_t>(offset, buffer_.size()));
    return {};
  }
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return last_error("lseek", name_);
  buffer_.clear();
  position_ = 0;
  return {};
}

}  // namespace platform
