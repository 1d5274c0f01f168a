#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <string>

#include "platform/result.h"

namespace crccheck {

// What the report gives: the CRC and the number of bytes read.
struct FileSum {
  std::uint16_t crc = 0;
  std::uint64_t byte_count = 0;

  bool operator==(const FileSum&) const = default;
};

// How a file is read. Both ways give the same result; two threads read the halves of a large
// regular file at once.
enum class ReadPlan { auto_, one_thread, two_threads };

// Regular files at least this large are read by two threads under ReadPlan::auto_.
inline constexpr std::uint64_t kTwoThreadMinimum = std::uint64_t{16} << 20;

// The sum of bytes in memory, folded chunk by chunk as the file reader does.
FileSum sum_bytes(std::span<const std::uint8_t> bytes);

// Reads a descriptor to its end, every byte counting. A failed read is an error ("read" call):
// a CRC over part of a file is never returned, nor one over bytes of a regular file that changed
// while it was read (its size, or its times of change, are not those it had at the start; two
// readers must each find the bytes that the size promised).
platform::Result<FileSum> sum_descriptor(int fd, const std::string& name,
                                         ReadPlan plan = ReadPlan::auto_);

// The same, for a descriptor whose state was taken as `measured` before the first read.
platform::Result<FileSum> sum_measured(int fd, const std::string& name, const struct stat& measured,
                                       ReadPlan plan = ReadPlan::auto_);

// Opens `name` for reading and sums it. Failing to open it, an empty name or a directory is an
// error with call "open".
platform::Result<FileSum> sum_file(const std::string& name, ReadPlan plan = ReadPlan::auto_);

}  // namespace crccheck
