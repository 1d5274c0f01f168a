#include "crccheck/file_sum.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "crccheck/chunk_sum.h"
#include "crccheck/crc16.h"
#include "platform/owned_descriptor.h"

namespace crccheck {

namespace {

// Bytes per read call, whole chunks: large reads keep system-call cost low; the buffer still
// fits in L2.
constexpr std::size_t kReadSize = 8 * kChunkSize;

// What one reader gathered: its full chunks, the short chunk the file ended with, the count.
struct PartSum {
  ChunkSum chunks;
  std::vector<std::uint8_t> tail;
  std::uint64_t byte_count = 0;
  std::optional<platform::Error> error;
};

FileSum finish(const ChunkSum& chunks, std::span<const std::uint8_t> tail,
               std::uint64_t byte_count) {
  static constexpr std::uint8_t kZeros[2] = {0, 0};
  std::uint16_t reg = chunks.apply(0);
  reg = add_to_crc(reg, tail);
  reg = add_to_crc(reg, kZeros);
  return {reg, byte_count};
}

enum class Access { sequential, positional };

platform::Error changed_while_read(const std::string& name) {
  return {"read", name, 0, "the file changed while it was being read"};
}

// Reads from `begin` up to `end` (a multiple of the chunk size past `begin`) or, without an end,
// to the end of the file, through `buffer` (a multiple of the chunk size). Each read is filled
// whole unless the file ends, so chunks keep their places whatever the descriptor's reads return.
void read_part(int fd, const std::string& name, Access access, std::uint64_t begin,
               std::optional<std::uint64_t> end, std::span<std::uint8_t> buffer, PartSum& part) {
  std::uint64_t position = begin;
  for (;;) {
    std::size_t want = buffer.size();
    if (end) want = static_cast<std::size_t>(std::min<std::uint64_t>(want, *end - position));
    if (want == 0) return;
    std::size_t got = 0;
    while (got < want) {
      const ssize_t r = access == Access::positional ? ::pread(fd, buffer.data() + got, want - got,
                                                               static_cast<off_t>(position + got))
                                                     : ::read(fd, buffer.data() + got, want - got);
      if (r < 0) {
        if (errno == EINTR) continue;
        part.error = platform::last_error("read", name);
        return;
      }
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
    }
    const std::size_t full = got / kChunkSize * kChunkSize;
    part.chunks.add_chunks({buffer.data(), full});
    part.tail.assign(buffer.begin() + static_cast<std::ptrdiff_t>(full),
                     buffer.begin() + static_cast<std::ptrdiff_t>(got));
    part.byte_count += got;
    position += got;
    if (got < want) return;
  }
}

platform::Result<FileSum> read_one_part(int fd, const std::string& name) {
  PartSum part;
  std::vector<std::uint8_t> buffer(kReadSize);
  read_part(fd, name, Access::sequential, 0, std::nullopt, buffer, part);
  if (part.error) return *part.error;
  return finish(part.chunks, part.tail, part.byte_count);
}

// Reads a regular file of `size` bytes with `readers` threads. The whole chunks go in pieces of
// one read each to whichever reader is free, so that a reader the machine holds back holds up
// no more than its piece; each piece must be all there. The chunk that the file ends with is
// read last, on to the end of the file, so that one that grew is seen to.
platform::Result<FileSum> read_parts(int fd, const std::string& name, std::uint64_t size,
                                     unsigned readers) {
  const std::uint64_t whole = size / kChunkSize * kChunkSize;
  const std::uint64_t pieces = (whole + kReadSize - 1) / kReadSize;
  readers = static_cast<unsigned>(std::clamp<std::uint64_t>(pieces, 1, readers));
  std::vector<PartSum> parts(readers);
  std::atomic<std::uint64_t> next_piece{0};
  std::atomic<bool> stopped{false};
  auto read = [&](unsigned reader) {
    PartSum& part = parts[reader];
    std::vector<std::uint8_t> buffer(kReadSize);
    while (!stopped) {
      const std::uint64_t piece = next_piece++;
      if (piece >= pieces) return;
      const std::uint64_t begin = piece * kReadSize;
      const std::uint64_t end = std::min(begin + kReadSize, whole);
      const std::uint64_t before = part.byte_count;
      read_part(fd, name, Access::positional, begin, end, buffer, part);
      if (part.error || part.byte_count - before != end - begin) stopped = true;
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(readers - 1);
  try {
    for (unsigned reader = 1; reader < readers; ++reader) helpers.emplace_back(read, reader);
  } catch (const std::system_error&) {
    // No more threads to be had: the pieces go to those there are.
  }
  read(0);
  for (std::thread& helper : helpers) helper.join();

  PartSum last;
  std::vector<std::uint8_t> buffer(kReadSize);
  read_part(fd, name, Access::positional, whole, std::nullopt, buffer, last);
  std::uint64_t whole_read = 0;
  for (PartSum& part : parts) {
    if (part.error) return *part.error;
    whole_read += part.byte_count;
    last.chunks.merge(part.chunks);
  }
  if (last.error) return *last.error;
  // The pieces join into one file only if each is what the file measured at the start.
  if (whole_read != whole || whole + last.byte_count != size) return changed_while_read(name);
  return finish(last.chunks, last.tail, size);
}

bool same_state(const struct stat& before, const struct stat& after) {
  return before.st_size == after.st_size && before.st_ino == after.st_ino &&
         before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
         before.st_mtim.tv_nsec == after.st_mtim.tv_nsec &&
         before.st_ctim.tv_sec == after.st_ctim.tv_sec &&
         before.st_ctim.tv_nsec == after.st_ctim.tv_nsec;
}

}  // namespace

unsigned readers_for(std::uint64_t size) {
  static const unsigned processors = [] {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1U;
    return static_cast<unsigned>(std::max(CPU_COUNT(&allowed), 1));
  }();
  const std::uint64_t by_size = std::max<std::uint64_t>(size / kBytesPerReader, 1);
  return static_cast<unsigned>(std::min<std::uint64_t>({by_size, processors, kMostReaders}));
}

FileSum sum_bytes(std::span<const std::uint8_t> bytes) {
  const std::size_t full = bytes.size() / kChunkSize * kChunkSize;
  ChunkSum chunks;
  chunks.add_chunks(bytes.first(full));
  return finish(chunks, bytes.subspan(full), bytes.size());
}

platform::Result<FileSum> sum_descriptor(int fd, const std::string& name, ReadPlan plan) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return platform::last_error("fstat", name);
  return sum_measured(fd, name, info, plan);
}

platform::Result<FileSum> sum_measured(int fd, const std::string& name, const struct stat& measured,
                                       ReadPlan plan) {
  if (S_ISDIR(measured.st_mode)) return platform::Error{"open", name, EISDIR, ""};
  const bool regular = S_ISREG(measured.st_mode);
  const auto size = static_cast<std::uint64_t>(measured.st_size);
  // A descriptor already moved into its file (standard input after another reader) is summed
  // from where it stands, as a pipe would be: the readers of whole chunks start at its beginning.
  const bool at_start = regular && ::lseek(fd, 0, SEEK_CUR) == 0;
  const unsigned readers = !at_start ? 1 : plan.readers != 0 ? plan.readers : readers_for(size);
  if (regular && readers == 1) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  auto sum = readers > 1 ? read_parts(fd, name, size, readers) : read_one_part(fd, name);
  if (!sum || !regular) return sum;
  // A file written to while it was read: its bytes come from more than one version of it.
  struct stat after {};
  if (::fstat(fd, &after) != 0) return platform::last_error("fstat", name);
  if (!same_state(measured, after)) return changed_while_read(name);
  return sum;
}

platform::Result<FileSum> sum_file(const std::string& name, ReadPlan plan) {
  if (name.empty()) return platform::Error{"open", name, ENOENT, ""};
  if (name.find('\0') != std::string::npos) return platform::Error{"open", name, EINVAL, ""};
  const platform::OwnedDescriptor fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return platform::last_error("open", name);
  return sum_descriptor(fd.get(), name, plan);
}

}  // namespace crccheck
