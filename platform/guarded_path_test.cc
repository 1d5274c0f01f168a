/*
 * Checks on real files which symbolic links open_guarded follows and which it refuses. Each test
 * builds its own temporary folder, gives folders and links the owners and modes that the rule
 * looks at, then opens a path and compares the error code or the file's contents. The two tests of
 * refused links need root, since they hand files to another user, and are skipped otherwise. The
 * last test plants nothing for another user and expects the results of a plain open(2).
 */
#include "platform/guarded_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testsupport/test_support.h"

namespace platform {
namespace {

using testing::kNobody;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// A folder `mode` with a link in it to a file that only root may write, the folder and the
// link each of their own user.
struct PlantedLink {
  const char* name;
  mode_t folder_mode;
  uid_t folder_owner;
  uid_t link_owner;
  bool followed;
};

// AT_SYMLINK_NOFOLLOW gives the link itself to `owner`; without it the target would change hands
// and the link would stay the caller's. A failed assertion here leaves only this helper, and the
// calling test goes on.
void make_link(const std::string& target, const std::string& link, uid_t owner) {
  std::filesystem::create_symlink(target, link);
  ASSERT_EQ(::fchownat(AT_FDCWD, link.c_str(), owner, owner, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(GuardedPath, ALinkInAFolderOthersMayWriteIsFollowedOnlyWhenItsOwnersOrOurs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  // The rule takes both owners and the folder's mode together. Nobody's link in root's folder is
  // refused at 0777, 01777 and 0775, as one write bit beyond the owner's is enough, and followed
  // at 0755. At 0777 it is followed once the folder is nobody's too.
  const PlantedLink cases[] = {
      {"another user's, in a world-writable folder", 0777, 0, kNobody, false},
      {"another user's, in a sticky world-writable folder", 01777, 0, kNobody, false},
      {"another user's, in a group-writable folder", 0775, 0, kNobody, false},
      {"another user's, in a folder only its owner writes", 0755, 0, kNobody, true},
      {"ours, in a world-writable folder", 0777, 0, 0, true},
      {"the folder owner's, in a world-writable folder", 0777, kNobody, kNobody, true},
  };
  for (const PlantedLink& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string secret = dir.file("secret");
    write_file(secret, "root's own\n");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    std::string shared = dir.file("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chown(shared.c_str(), c.folder_owner, c.folder_owner), 0);
    // Set by chmod because the umask cuts the mode given to mkdir: under a umask of 022, 0777
    // would come out as 0755, a folder where the link is followed.
    ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
    std::string link = shared + "/out.pcl";
    make_link(secret, link, c.link_owner);

    // The target exists already, so O_CREAT makes nothing and 0666 goes unused. O_APPEND puts the
    // four bytes after the text that is there, which the check of the contents below relies on.
    Result<int> fd = open_guarded(link, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (c.followed) {
      ASSERT_TRUE(fd) << fd.error().message();
      EXPECT_EQ(::write(*fd, "job\n", 4), 4);
      ::close(*fd);
      EXPECT_EQ(read_file(secret), "root's own\njob\n");
      continue;
    }
    ASSERT_FALSE(fd);
    EXPECT_EQ(fd.error().code, EACCES);
    EXPECT_EQ(fd.error().message(),
              link + ": the symbolic link " + link + " is user nobody's, in " + shared +
                  ", which other users may write: a link there is followed only when it is "
                  "yours or the folder owner's");
    // The refusal must come before anything touches the target, and stat_guarded must refuse the
    // same link.
    EXPECT_EQ(read_file(secret), "root's own\n");
    EXPECT_FALSE(stat_guarded(link));
  }
}

// Every link on the way counts, not only the last name's, and a link that leads into such a
// folder is looked at there.
TEST(GuardedPath, ALinkAnywhereOnTheWayIsHeldToTheRule) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "private");
  write_file(dir.file("private/out.pcl"), "");
  std::string shared = dir.file("shared");
  ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
  // As above, the umask may have narrowed the mode given to mkdir, and the links would then be
  // followed.
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  // This link stands in the middle of a path: the last name, out.pcl, is a plain file in a folder
  // that is not shared.
  make_link(dir.file("private"), shared + "/folder", kNobody);
  make_link(dir.file("private/out.pcl"), shared + "/printer", kNobody);
  // This link is root's, as is the process, so it passes the rule itself. The refusal has to come
  // from the second link it leads to, nobody's `printer` in the shared folder.
  make_link(shared + "/printer", dir.file("mine"), 0);
  for (const std::string& path : {shared + "/folder/out.pcl", dir.file("mine")}) {
    SCOPED_TRACE(path);
    Result<int> fd = open_guarded(path, O_WRONLY | O_CLOEXEC, 0);
    ASSERT_FALSE(fd);
    EXPECT_EQ(fd.error().code, EACCES);
  }
}

TEST(GuardedPath, OpensAsOpenDoesWhereNoOtherUserCanPlantALink) {
  TempDir dir;
  write_file(dir.file("file"), "x");
  std::filesystem::create_directory(dir.path() / "sub");
  // A relative target counts from the folder that holds the link, so `up` leads to `file` beside
  // `sub`. `absolute` then takes two links to get there: first to sub/up, then to ../file.
  std::filesystem::create_symlink("../file", dir.path() / "sub" / "up");
  std::filesystem::create_symlink(dir.file("sub/up"), dir.path() / "absolute");
  std::filesystem::create_symlink("missing", dir.path() / "dangling");
  struct Case {
    std::string path;
    int flags;
    int error;  // 0 for an open that works
  } cases[] = {
      {dir.file("file"), O_RDONLY, 0},
      {dir.file("sub/up"), O_RDONLY, 0},
      {dir.file("absolute"), O_RDONLY, 0},
      {dir.file("sub/../sub/./up"), O_RDONLY, 0},
      {dir.file("dangling"), O_WRONLY | O_CREAT, 0},  // made where the link leads
      {dir.file("nothing/file"), O_RDONLY, ENOENT},
      {dir.file("file/below"), O_RDONLY, ENOTDIR},
      {dir.file("sub/"), O_WRONLY, EISDIR},
      {"/dev/null", O_WRONLY, 0},
      {"/dev/stdout", O_WRONLY, 0},  // through /proc, to this process's own descriptor
      {"", O_RDONLY, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The mode matters only to the dangling case, the one that creates a file.
    Result<int> fd = open_guarded(c.path, c.flags | O_CLOEXEC, 0600);
    if (c.error != 0) {
      ASSERT_FALSE(fd);
      EXPECT_EQ(fd.error().code, c.error);
      continue;
    }
    ASSERT_TRUE(fd) << fd.error().message();
    ::close(*fd);
  }
  // The open through `dangling` made the file under the name the link holds, in the link's own
  // folder.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "missing"));
  // A link to itself never reaches a file, so the walk has to give up with ELOOP rather than go
  // round for ever.
  std::filesystem::create_symlink("loop", dir.path() / "loop");
  Result<int> looped = open_guarded(dir.file("loop"), O_RDONLY | O_CLOEXEC, 0);
  ASSERT_FALSE(looped);
  EXPECT_EQ(looped.error().code, ELOOP);
}

}  // namespace
}  // namespace platform
