#include "platform/printer/destination_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/user_name.h"
#include "testsupport/notice_log.h"
#include "testsupport/test_support.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

struct flock whole_file(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

// A reader of the printer in a process of its own, holding a read lock of the kind given.
class Reader {
 public:
  Reader(const std::string& printer, int kind) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      int fd = ::open(printer.c_str(), O_RDONLY);
      struct flock lock = whole_file(F_RDLCK);
      if (fd < 0 || ::fcntl(fd, kind, &lock) != 0) ::_exit(1);
      [[maybe_unused]] ssize_t told = ::write(ready[1], "x", 1);
      for (;;) ::pause();
    }
    char byte = 0;
    locked_ = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~Reader() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  pid_t pid() const { return pid_; }
  bool locked() const { return locked_; }

 private:
  pid_t pid_ = -1;
  bool locked_ = false;
};

// A read lock, which anyone who may read the printer can take, holds a job only for the notice
// delay; the job then says who holds it and goes on. Both kinds: a process's lock, and an open
// file description's, which the kernel's list names by no process.
TEST(DestinationLock, AReadersLockHoldsAJobOnlyForTheNoticeDelayAndIsNamed) {
  testing::TempDir dir;
  std::string printer = dir.file("printer");
  testing::write_file(printer, "");
  for (int kind : {F_SETLK, F_OFD_SETLK}) {
    SCOPED_TRACE(kind == F_SETLK ? "process lock" : "open file description lock");
    Reader reader(printer, kind);
    ASSERT_TRUE(reader.locked());
    testing::NoticeLog notices;
    int fd = ::open(printer.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(hold_for_job(fd, "LPT1 (printer)", 100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_EQ(notices.lines(),
              std::vector<std::string>{"LPT1 (printer): process " + std::to_string(reader.pid()) +
                                       " of user " + user_name(::geteuid()) +
                                       " holds a read lock on this printer; going on without the "
                                       "printer's lock"});
    ::close(fd);
  }
}

// Another job's write lock is waited for, however long, and said once.
TEST(DestinationLock, AnotherJobsLockIsWaitedForAndSaidOnce) {
  testing::TempDir dir;
  std::string printer = dir.file("printer");
  testing::write_file(printer, "");
  int ahead = ::open(printer.c_str(), O_WRONLY | O_CLOEXEC);
  struct flock lock = whole_file(F_WRLCK);
  ASSERT_EQ(::fcntl(ahead, F_OFD_SETLK, &lock), 0);
  testing::NoticeLog notices;
  std::atomic<bool> held{false};
  std::thread job([&] {
    int fd = ::open(printer.c_str(), O_WRONLY | O_CLOEXEC);
    held = hold_for_job(fd, "LPT1 (printer)", 20ms).ok();
    ::close(fd);
  });
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(held);
  ::close(ahead);
  job.join();
  EXPECT_TRUE(held);
  EXPECT_EQ(notices.lines(), std::vector<std::string>{"LPT1 (printer): waiting for another job "
                                                      "on this printer to end"});
}

}  // namespace
}  // namespace platform
