/*
 * Checks where the runtime directory is looked for, when opening it is refused, and what its
 * descriptor and lock tell. The tests point the environment at a scratch directory, so they work
 * on real files, modes and locks without touching the user's own directory.
 */
#include "printfilter/resident/runtime_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "testsupport/test_support.h"

namespace printfilter::resident {
namespace {

using platform::testing::ScopedEnv;
using platform::testing::TempDir;

TEST(RuntimeDir, ARelativeNameIsTakenFromTheCurrentDirectory) {
  ScopedEnv env("ZENKO_RUNTIME_DIR", "some/dir");
  EXPECT_EQ(runtime_dir_path(), std::filesystem::current_path().string() + "/some/dir");
  // With the first variable unset the search falls through to XDG_RUNTIME_DIR, which gets /zenko
  // added.
  ScopedEnv none("ZENKO_RUNTIME_DIR", std::nullopt);
  ScopedEnv xdg("XDG_RUNTIME_DIR", "/run/user/1000");
  EXPECT_EQ(runtime_dir_path(), "/run/user/1000/zenko");
}

TEST(RuntimeDir, IsMadePrivateAndRefusedWhenItCannotBeTrusted) {
  TempDir scratch;
  std::string path = scratch.file("runtime");
  ScopedEnv env("ZENKO_RUNTIME_DIR", path);
  // Has to come before the creating call, while the directory is still missing.
  EXPECT_EQ(RuntimeDir::open(CreateDir::no).error().code, ENOENT);
  platform::Result<RuntimeDir> made = RuntimeDir::open(CreateDir::yes);
  ASSERT_TRUE(made);
  EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_all);

  ::chmod(path.c_str(), 0750);
  platform::Result<RuntimeDir> open_to_group = RuntimeDir::open(CreateDir::no);
  ASSERT_FALSE(open_to_group);
  EXPECT_EQ(open_to_group.error().message(), path + ": open to other users (needs mode 0700)");

  std::string link = scratch.file("link");
  std::filesystem::create_directory_symlink(path, link);
  ::chmod(path.c_str(), 0700);
  // The target has its mode 0700 back, so the link itself is the one reason left to refuse.
  // CreateDir::yes does not change that.
  ScopedEnv linked("ZENKO_RUNTIME_DIR", link);
  platform::Result<RuntimeDir> through_link = RuntimeDir::open(CreateDir::yes);
  ASSERT_FALSE(through_link);
  EXPECT_EQ(through_link.error().message(), link + ": a symbolic link, not a directory");
}

TEST(RuntimeDir, UsedThroughItsDescriptorEvenWhenItsNameMoves) {
  TempDir scratch;
  ScopedEnv env("ZENKO_RUNTIME_DIR", scratch.file("runtime"));
  platform::Result<RuntimeDir> dir = RuntimeDir::open(CreateDir::yes);
  ASSERT_TRUE(dir);
  std::filesystem::rename(scratch.file("runtime"), scratch.file("moved"));
  // The path goes through /proc/self/fd, so the entry lands in the renamed directory although the
  // old name is gone.
  platform::testing::write_file(dir->through_descriptor("entry"), "x");
  EXPECT_TRUE(std::filesystem::exists(scratch.file("moved/entry")));
  // A rename leaves the link count alone; deletion brings it to 0.
  EXPECT_FALSE(dir->removed());
  std::filesystem::remove_all(scratch.file("moved"));
  EXPECT_TRUE(dir->removed());
}

TEST(RuntimeDir, TheLockShowsWhetherACopyLives) {
  TempDir scratch;
  ScopedEnv env("ZENKO_RUNTIME_DIR", scratch.file("runtime"));
  platform::Result<RuntimeDir> dir = RuntimeDir::open(CreateDir::yes);
  ASSERT_TRUE(dir);
  // The directory is new and has no lock file, which reads as no copy and not as an error.
  EXPECT_FALSE(*living_resident(*dir));
  {
    platform::Result<ResidentLock> lock = ResidentLock::take(*dir);
    ASSERT_TRUE(lock);
    ASSERT_TRUE(lock->record(4321));
    // The number is no real holder's id: it comes from the file, while the lock shows that someone
    // lives.
    EXPECT_EQ(*living_resident(*dir), 4321);
    // These locks belong to the open file, not the process, so a second open conflicts even within
    // one process.
    platform::Result<ResidentLock> second = ResidentLock::take(*dir);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().code, EAGAIN);
  }
  // Gone with the descriptor that held it, as with a copy that dies.
  EXPECT_FALSE(*living_resident(*dir));
}

}  // namespace
}  // namespace printfilter::resident
