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

// How many threads read a regular file at once, each its own run of whole chunks; every count
// gives the same result. Other files are read by one.
struct ReadPlan {
  unsigned readers = 0;  // 0: as many as suit the file's size and this machine
};

// Under the machine's plan each reader has at least this much of the file, and no more readers
// start than the machine has processors for this program, nor than kMostReaders.
inline constexpr std::uint64_t kBytesPerReader = std::uint64_t{8} << 20;
inline constexpr unsigned kMostReaders = 16;

// The readers that the machine's plan gives a regular file of `size` bytes.
unsigned readers_for(std::uint64_t size);

// The sum of bytes in memory, folded chunk by chunk as the file reader does.
FileSum sum_bytes(std::span<const std::uint8_t> bytes);

// Reads a descriptor to its end, every byte counting. A failed read is an error ("read" call):
// a CRC over part of a file is never returned, nor one over bytes of a regular file that changed
// while it was read (its size, or its times of change, are not those it had at the start; each
// reader must find the bytes that the size promised it).
platform::Result<FileSum> sum_descriptor(int fd, const std::string& name, ReadPlan plan = {});

// The same, for a descriptor whose state was taken as `measured` before the first read.
platform::Result<FileSum> sum_measured(int fd, const std::string& name, const struct stat& measured,
                                       ReadPlan plan = {});

// Opens `name` for reading and sums it. Failing to open it, an empty name or a directory is an
// error with call "open".
platform::Result<FileSum> sum_file(const std::string& name, ReadPlan plan = {});

}  // namespace crccheck
