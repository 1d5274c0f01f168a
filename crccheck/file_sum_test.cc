#include "crccheck/file_sum.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <random>
#include <thread>
#include <vector>

#include "crccheck/test_support.h"

namespace crccheck {
namespace {

using testing::random_bytes;
using testing::reference_sum;

// Lengths around the chunk size and the reader's buffer (8 chunks), the size of a piece.
const std::size_t kLengths[] = {0,
                                1,
                                kChunkSize - 1,
                                kChunkSize,
                                kChunkSize + 1,
                                2 * kChunkSize,
                                5 * kChunkSize + 123,
                                8 * kChunkSize,
                                8 * kChunkSize + 1,
                                17 * kChunkSize + 32766};

class FileSumTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  testing::TempDir dir_;
  std::mt19937_64 rng_{42};
};

void wait_for_clock_past(const timespec& time) {
  for (;;) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec > time.tv_sec || (now.tv_sec == time.tv_sec && now.tv_nsec > time.tv_nsec)) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The file as it was measured at the start and the file as it is read differ: no sum, for either
// way of reading it.
TEST_F(FileSumTest, FileThatChangedWhileReadGivesNoSum) {
  const auto bytes = random_bytes(rng_, 9 * kChunkSize + 17);
  struct Case {
    const char* name;
    void (*change)(int fd, struct stat& measured);
  };
  const Case cases[] = {
      {"grew", [](int fd, struct stat&) { ASSERT_EQ(::write(fd, "more", 4), 4); }},
      {"shrank",
       [](int fd, struct stat& measured) { ASSERT_EQ(::ftruncate(fd, measured.st_size / 3), 0); }},
      {"shrank and grew back",
       [](int fd, struct stat& measured) {
         // The file's clock may tick coarsely: a change within the same tick keeps its times.
         wait_for_clock_past(measured.st_mtim);
         ASSERT_EQ(::ftruncate(fd, 0), 0);
         ASSERT_EQ(::ftruncate(fd, measured.st_size), 0);
       }},
      {"written in place at another time",
       [](int, struct stat& measured) {
         measured.st_mtim.tv_nsec = (measured.st_mtim.tv_nsec + 1) % 1000000000;
       }},
  };
  for (const Case& c : cases) {
    for (const unsigned readers : {1U, 2U, 3U}) {
      SCOPED_TRACE(std::string(c.name) + ", readers " + std::to_string(readers));
      const auto path = dir_.write("data", bytes);
      const int fd = ::open(path.c_str(), O_RDWR | O_APPEND);
      ASSERT_GE(fd, 0);
      struct stat measured {};
      ASSERT_EQ(::fstat(fd, &measured), 0);
      c.change(fd, measured);
      auto sum = sum_measured(fd, path, measured, ReadPlan{readers});
      ::close(fd);
      ASSERT_FALSE(sum);
      EXPECT_EQ(sum.error().call, "read");
      EXPECT_EQ(sum.error().detail, "the file changed while it was being read");
    }
  }
}

TEST_F(FileSumTest, SumBytesMatchesChunkByChunkReference) {
  for (const std::size_t length : kLengths) {
    SCOPED_TRACE(length);
    const auto bytes = random_bytes(rng_, length);
    EXPECT_EQ(sum_bytes(bytes), reference_sum(bytes));
  }
}

TEST_F(FileSumTest, EveryReadPlanMatchesReference) {
  for (const std::size_t length : kLengths) {
    SCOPED_TRACE(length);
    const auto bytes = random_bytes(rng_, length);
    const auto path = dir_.write("data", bytes);
    const FileSum expected = reference_sum(bytes, add_to_crc_slice16);
    for (const unsigned readers : {0U, 1U, 2U}) {
      SCOPED_TRACE(readers);
      auto sum = sum_file(path, ReadPlan{readers});
      ASSERT_TRUE(sum) << sum.error().message();
      EXPECT_EQ(*sum, expected);
    }
  }
}

// Readers share the file's reads of whole chunks, however the count and the size fall: fewer
// reads than readers, a size a byte either side of a chunk, counts that divide nothing evenly.
TEST_F(FileSumTest, EveryReaderCountMatchesReferenceAtAwkwardSizes) {
  const std::size_t lengths[] = {0,
                                 1,
                                 kChunkSize - 1,
                                 kChunkSize,
                                 kChunkSize + 1,
                                 2 * kChunkSize - 1,
                                 3 * kChunkSize + 1,
                                 7 * kChunkSize,
                                 11 * kChunkSize + 5,
                                 20 * kChunkSize - 1,
                                 (8 * 13 + 3) * kChunkSize + 1,
                                 (8 * kMostReaders + 5) * kChunkSize - 1};
  for (const std::size_t length : lengths) {
    SCOPED_TRACE(length);
    const auto bytes = random_bytes(rng_, length);
    const auto path = dir_.write("data", bytes);
    const FileSum expected = reference_sum(bytes, add_to_crc_slice16);
    for (const unsigned readers : {3U, 5U, 7U, 8U, 13U, kMostReaders}) {
      SCOPED_TRACE(readers);
      auto sum = sum_file(path, ReadPlan{readers});
      ASSERT_TRUE(sum) << sum.error().message();
      EXPECT_EQ(*sum, expected);
    }
  }
}

// A descriptor that another reader has moved into the file is summed from where it stands,
// whatever the file's size or the readers asked for.
TEST_F(FileSumTest, ADescriptorPartWayIntoItsFileIsSummedFromThere) {
  const auto bytes = random_bytes(rng_, 20 * kChunkSize + 7);
  const auto path = dir_.write("data", bytes);
  for (const std::size_t skipped : {std::size_t{1}, kChunkSize, 19 * kChunkSize}) {
    const std::vector<std::uint8_t> rest(bytes.begin() + static_cast<std::ptrdiff_t>(skipped),
                                         bytes.end());
    const FileSum expected = reference_sum(rest, add_to_crc_slice16);
    for (const unsigned readers : {0U, 1U, 3U, kMostReaders}) {
      SCOPED_TRACE(::testing::Message() << "skipped " << skipped << ", readers " << readers);
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::lseek(fd, static_cast<off_t>(skipped), SEEK_SET), static_cast<off_t>(skipped));
      auto sum = sum_descriptor(fd, "-", ReadPlan{readers});
      ::close(fd);
      ASSERT_TRUE(sum) << sum.error().message();
      EXPECT_EQ(*sum, expected);
    }
  }
}

// A small file is read by one thread, as before there were more; a large one by no more
// readers than the limit, each with its share.
TEST(ReadersFor, GrowWithTheFileUpToTheLimit) {
  EXPECT_EQ(readers_for(0), 1U);
  EXPECT_EQ(readers_for(2 * kBytesPerReader - 1), 1U);
  for (const std::uint64_t size : {std::uint64_t{1} << 30, std::uint64_t{1} << 40}) {
    SCOPED_TRACE(size);
    EXPECT_GE(readers_for(size), 1U);
    EXPECT_LE(readers_for(size), kMostReaders);
  }
}

// A pipe's reads come back short in the middle of the data; chunks must keep their places.
TEST_F(FileSumTest, ShortReadsFromPipeDoNotEndTheFile) {
  const auto bytes = random_bytes(rng_, 3 * kChunkSize + 999);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::thread writer([&] {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const std::size_t piece = std::min<std::size_t>(1000 + at % 777, bytes.size() - at);
      const ssize_t w = ::write(fds[1], bytes.data() + at, piece);
      if (w <= 0) break;
      at += static_cast<std::size_t>(w);
    }
    ::close(fds[1]);
  });
  auto sum = sum_descriptor(fds[0], "pipe");
  writer.join();
  ::close(fds[0]);
  ASSERT_TRUE(sum) << sum.error().message();
  EXPECT_EQ(*sum, reference_sum(bytes, add_to_crc_slice16));
}

TEST_F(FileSumTest, OpenFailuresAreOpenErrors) {
  std::filesystem::create_directory(dir_.path() / "sub");
  struct Case {
    const char* name;
    std::string path;
    int code;
  };
  const Case cases[] = {
      {"empty name", "", ENOENT},
      {"missing file", (dir_.path() / "missing").string(), ENOENT},
      {"directory", (dir_.path() / "sub").string(), EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sum = sum_file(c.path);
    ASSERT_FALSE(sum);
    EXPECT_EQ(sum.error().call, "open");
    EXPECT_EQ(sum.error().code, c.code);
  }
}

// A descriptor that cannot be read fails every read: an error, never a sum of what came before.
TEST_F(FileSumTest, FailedReadIsAnErrorNotASum) {
  const auto path = dir_.write("data", random_bytes(rng_, 2 * kChunkSize));
  for (const unsigned readers : {1U, 2U, 3U}) {
    SCOPED_TRACE(readers);
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    auto sum = sum_descriptor(fd, path, ReadPlan{readers});
    ::close(fd);
    ASSERT_FALSE(sum);
    EXPECT_EQ(sum.error().call, "read");
    EXPECT_EQ(sum.error().code, EBADF);
  }
}

}  // namespace
}  // namespace crccheck
