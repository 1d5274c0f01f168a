#include "pclrender/sheet_mark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/owned_descriptor.h"

namespace pclrender {
namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Chunks looked through for the mark before giving up: ours comes right after the header.
constexpr int kMaxChunksBeforeMark = 16;
constexpr std::uint32_t kMaxMarkBytes = 64 * 1024;

// The `length` bytes at `offset`, all of them or false.
bool read_at(int fd, off_t offset, unsigned char* data, std::size_t length) {
  while (length > 0) {
    ssize_t got = ::pread(fd, data, length, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    length -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

std::uint32_t big_endian(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

}  // namespace

std::string sheet_mark(const std::string& pattern, int number) {
  return "sheet " + std::to_string(number) + " of " + pattern;
}

bool carries_sheet_mark(int fd, const std::string& mark) {
  unsigned char signature[sizeof kPngSignature];
  if (!read_at(fd, 0, signature, sizeof signature) ||
      std::memcmp(signature, kPngSignature, sizeof signature) != 0) {
    return false;
  }
  off_t at = sizeof signature;
  for (int chunk = 0; chunk < kMaxChunksBeforeMark; ++chunk) {
    std::array<unsigned char, 8> head;  // length, type
    if (!read_at(fd, at, head.data(), head.size())) return false;
    std::uint32_t length = big_endian(head.data());
    const unsigned char* type = head.data() + 4;
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return false;
    if (std::memcmp(type, kSheetChunk, 4) == 0) {
      if (length != mark.size() || length > kMaxMarkBytes) return false;
      std::vector<unsigned char> data(length + 4);  // and its CRC
      if (!read_at(fd, at + 8, data.data(), data.size())) return false;
      uLong crc = crc32(crc32(0, type, 4), data.data(), length);
      return crc == big_endian(data.data() + length) &&
             std::memcmp(data.data(), mark.data(), length) == 0;
    }
    at += 12 + static_cast<off_t>(length);
  }
  return false;
}

bool remove_marked_sheet(const std::string& path, const std::string& mark) {
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return false;
  // Not blocking on a pipe put there since, nor following a link.
  platform::OwnedDescriptor fd(
      ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened {};
  if (!fd || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
      !carries_sheet_mark(fd.get(), mark)) {
    return false;
  }
  // The name may have been given to another file meanwhile: only the one read goes.
  if (::lstat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino) {
    return false;
  }
  return ::unlink(path.c_str()) == 0;
}

}  // namespace pclrender
