/*
 * Tries raw mode on a pseudo-terminal, whose settings can be read back at each stage, and on
 * descriptors that are no terminal. The settings are compared before the switch, during it and
 * after it; the terminal tests are skipped where the system gives no pseudo-terminal.
 */
#include "platform/raw_mode.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "testsupport/test_support.h"

namespace platform {
namespace {

// A pseudo-terminal: the far end stands for the serial line's other side.
class Pty {
 public:
  // A step that fails leaves line_ at -1, which ok() reports; the destructor closes what was
  // opened.
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    name_ = ::ptsname(master_);
    line_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (line_ >= 0) ::close(line_);
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return line_ >= 0; }
  int line() const { return line_; }

  termios settings() const {
    termios now{};
    ::tcgetattr(line_, &now);
    return now;
  }

 private:
  int master_ = -1;
  int line_ = -1;
  std::string name_;
};

TEST(RawMode, TerminalPassesEveryByteWhileSwitchedAndGetsItsSettingsBack) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal available";
  termios before = pty.settings();
  ASSERT_TRUE(before.c_oflag & OPOST);  // a fresh terminal translates output
  {
    Result<RawMode> raw = RawMode::enable(pty.line());
    ASSERT_TRUE(raw.ok());
    EXPECT_TRUE(raw->switched());
    termios now = pty.settings();
    EXPECT_FALSE(now.c_oflag & OPOST);
    EXPECT_FALSE(now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(now.c_iflag & (ISTRIP | IXON | ICRNL));
    // CSIZE masks a field of several bits, so the field is compared whole and not tested for one
    // bit.
    EXPECT_EQ(now.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(now.c_cflag & PARENB);
  }
  // The block's end has destroyed the object, and that gave the settings back.
  termios after = pty.settings();
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST(RawMode, RestoreOnceThenNothingLeft) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal available";
  Result<RawMode> raw = RawMode::enable(pty.line());
  ASSERT_TRUE(raw.ok());
  // The move takes the saved settings along, so raw has nothing to restore when it goes at the end
  // of the test.
  RawMode moved(std::move(*raw));
  EXPECT_FALSE(raw->switched());
  EXPECT_TRUE(moved.restore().ok());
  EXPECT_FALSE(moved.switched());
  EXPECT_TRUE(pty.settings().c_oflag & OPOST);
}

TEST(RawMode, LeavesFilesPipesAndPlainDevicesAlone) {
  testing::TempDir dir;
  int file = ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT, 0600);
  int null_device = ::open("/dev/null", O_WRONLY);
  int pipe_ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(pipe_ends), 0);
  for (int fd : {file, null_device, pipe_ends[1]}) {
    SCOPED_TRACE(fd);
    ASSERT_GE(fd, 0);
    Result<RawMode> raw = RawMode::enable(fd);
    ASSERT_TRUE(raw.ok());
    EXPECT_FALSE(raw->switched());
    ::close(fd);
  }
  ::close(pipe_ends[0]);
}

}  // namespace
}  // namespace platform
