#include "pclrender/replaced_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "testsupport/notice_log.h"
#include "testsupport/test_support.h"

namespace pclrender {
namespace {

using platform::testing::kNobody;
using platform::testing::read_file;
using platform::testing::TempDir;
using platform::testing::write_file;

// A folder that anyone may write, without the sticky bit, as a shared folder often is.
std::string shared_folder(const TempDir& dir) {
  std::string shared = dir.file("shared");
  EXPECT_EQ(::mkdir(shared.c_str(), 0777), 0);
  EXPECT_EQ(::chmod(shared.c_str(), 0777), 0);
  return shared;
}

void make_link(const std::string& target, const std::string& link, uid_t owner) {
  std::filesystem::create_symlink(target, link);
  ASSERT_EQ(::fchownat(AT_FDCWD, link.c_str(), owner, owner, AT_SYMLINK_NOFOLLOW), 0);
}

// An output named through a link that another user planted in a shared folder is not written
// through it: not into the device it leads to, nor into the file.
TEST(ReplacedFile, AnotherUsersLinkInASharedFolderIsRefusedAndSaid) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  TempDir dir;
  std::string shared = shared_folder(dir);
  std::string secret = dir.file("secret");
  write_file(secret, "root's own");
  for (const std::string& target : {std::string("/dev/null"), secret}) {
    SCOPED_TRACE(target);
    std::string link = shared + "/out.pdf";
    std::filesystem::remove(link);
    make_link(target, link, kNobody);
    platform::testing::NoticeLog notices;
    {
      ReplacedFile file(link);
      EXPECT_LT(file.fd(), 0);
      EXPECT_EQ(file.error(), EACCES);
      EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(notices.lines(),
              std::vector<std::string>{link + ": the symbolic link " + link +
                                       " is user nobody's, in " + shared +
                                       ", which other users may write: a link there is followed "
                                       "only when it is yours or the folder owner's"});
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read_file(secret), "root's own");
  }
}

// What may be written: a new file in the shared folder, replaced whole; a device named
// directly, or through a link of the user's own there, written in place.
TEST(ReplacedFile, ADeviceOrOurOwnLinkInASharedFolderIsStillWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  TempDir dir;
  std::string shared = shared_folder(dir);
  make_link("/dev/null", shared + "/mine.pdf", 0);
  struct Case {
    std::string path;
    bool replaced;  // a regular file left at the name, not what it led to
  } cases[] = {
      {shared + "/new.pdf", true},
      {"/dev/null", false},
      {shared + "/mine.pdf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ReplacedFile file(c.path);
    ASSERT_GE(file.fd(), 0) << std::strerror(file.error());
    EXPECT_EQ(::write(file.fd(), "%PDF", 4), 4);
    ASSERT_TRUE(file.commit());
    if (c.replaced) {
      EXPECT_EQ(read_file(c.path), "%PDF");
    }
  }
  EXPECT_TRUE(std::filesystem::is_symlink(shared + "/mine.pdf"));
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(shared)) {
    left.insert(entry.path().filename().string());
  }
  EXPECT_EQ(left, (std::set<std::string>{"mine.pdf", "new.pdf"}));
}

}  // namespace
}  // namespace pclrender
