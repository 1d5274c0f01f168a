/*
 * Follows real descriptors of /dev/null through moves, assignment and release, and asks the kernel
 * whether each number is still open.
 */
#include "platform/owned_descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <utility>

namespace platform {
namespace {

// F_GETFD changes nothing and fails on a number that isn't open.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(OwnedDescriptor, ClosesOnceWhereverItIsMovedTo) {
  int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  {
    OwnedDescriptor first(fd);
    OwnedDescriptor second(std::move(first));
    EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): the moved-from state is tested
    EXPECT_EQ(second.get(), fd);
    OwnedDescriptor third;
    third = std::move(second);
    EXPECT_FALSE(second);  // NOLINT(bugprone-use-after-move): as above
    EXPECT_TRUE(is_open(fd));
  }
  // Nothing is opened in between, so the number can't have been given out again.
  EXPECT_FALSE(is_open(fd));
}

TEST(OwnedDescriptor, AssigningOverOneClosesIt) {
  OwnedDescriptor kept(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  OwnedDescriptor replaced(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  int old = replaced.get();
  // Read before the move, which leaves kept holding -1.
  int moved = kept.get();
  replaced = std::move(kept);
  EXPECT_FALSE(is_open(old));
  EXPECT_EQ(replaced.get(), moved);
  EXPECT_TRUE(is_open(moved));
}

TEST(OwnedDescriptor, ReleasedIsLeftOpen) {
  int fd = -1;
  {
    OwnedDescriptor owned(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    fd = owned.release();
  }
  // The owner is already destroyed here, so closing falls to the test.
  EXPECT_TRUE(is_open(fd));
  ::close(fd);
}

}  // namespace
}  // namespace platform
