/*
 * Checks which folder is chosen, what a new file is like and how a failure reads. Each case sets
 * TMPDIR first, because temporary_folder() reads the environment anew at every call.
 */
#include "platform/temporary_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "testsupport/temp_dir.h"
#include "testsupport/test_support.h"

namespace platform {
namespace {

TEST(TemporaryFile, TheFolderIsTmpdirOrElseTmp) {
  {
    testing::ScopedEnv unset("TMPDIR", std::nullopt);
    EXPECT_EQ(temporary_folder(), "/tmp");
  }
  {
    // An empty value counts as unset; taken as it is, it would put "job-" files at "/job-XXXXXX",
    // in the root.
    testing::ScopedEnv empty("TMPDIR", "");
    EXPECT_EQ(temporary_folder(), "/tmp");
  }
  testing::ScopedEnv set("TMPDIR", "/var/spool");
  EXPECT_EQ(temporary_folder(), "/var/spool");
}

TEST(TemporaryFile, IsANewPrivateFileNamedAfterItsStem) {
  testing::TempDir dir;
  testing::ScopedEnv here("TMPDIR", dir.path().c_str());
  auto first = create_temporary_file("job-");
  auto second = create_temporary_file("job-");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->path, second->path);
  const std::string start = dir.file("job-");
  // mkostemp overwrites the six X's in place, so the path grows by exactly 6 over folder and stem.
  ASSERT_EQ(first->path.size(), start.size() + 6);
  EXPECT_EQ(first->path.substr(0, start.size()), start);
  struct stat status {};
  ASSERT_EQ(::fstat(first->fd.get(), &status), 0);
  EXPECT_EQ(status.st_size, 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(TemporaryFile, ATmpdirThatCannotBeUsedIsSaidSo) {
  testing::TempDir dir;
  const std::string missing = dir.file("missing");
  testing::ScopedEnv gone("TMPDIR", missing.c_str());
  auto file = create_temporary_file("job-");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().call, "mkstemp");
  // The target holds the whole phrase, and message() adds the ENOENT text because `detail` is
  // empty.
  EXPECT_EQ(file.error().message(),
            "cannot make a temporary file in TMPDIR=" + missing + ": No such file or directory");
  EXPECT_EQ(file.error().code, ENOENT);
}

}  // namespace
}  // namespace platform
