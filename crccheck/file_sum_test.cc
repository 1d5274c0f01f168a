#include "crccheck/file_sum.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <thread>
#include <vector>

#include "crccheck/test_support.h"

namespace crccheck {
namespace {

using testing::random_bytes;
using testing::reference_sum;

// Lengths around the chunk size and the reader's buffer (8 chunks) and the two readers' split.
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
    for (const ReadPlan plan : {ReadPlan::kAuto, ReadPlan::kOneThread, ReadPlan::kTwoThreads}) {
      SCOPED_TRACE(static_cast<int>(plan));
      auto sum = sum_file(path, plan);
      ASSERT_TRUE(sum) << sum.error().message();
      EXPECT_EQ(*sum, expected);
    }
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
  for (const ReadPlan plan : {ReadPlan::kOneThread, ReadPlan::kTwoThreads}) {
    SCOPED_TRACE(static_cast<int>(plan));
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    auto sum = sum_descriptor(fd, path, plan);
    ::close(fd);
    ASSERT_FALSE(sum);
    EXPECT_EQ(sum.error().call, "read");
    EXPECT_EQ(sum.error().code, EBADF);
  }
}

}  // namespace
}  // namespace crccheck
