/*
 * Checks that a private lock keeps jobs apart, tells of a wait, removes its file, and refuses or
 * does without what it cannot use. The fixture points XDG_RUNTIME_DIR at a scratch directory, so
 * the locks land in its laserkit folder, where a test can plant a link, a pipe or a wrong mode
 * before calling hold(). Threads play the competing jobs. The last test needs no folder, as it
 * only builds names.
 */
#include "platform/printer/private_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/notice_log.h"
#include "testsupport/test_support.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing::ScopedEnv;
using testing::TempDir;

// The private lock folder inside a scratch directory of the test's own.
class PrivateLockTest : public ::testing::Test {
 protected:
  std::string folder() const { return scratch_.file("laserkit"); }
  std::vector<std::string> left_in_folder() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  TempDir scratch_;
  // Declared after scratch_, whose path it reads; at the end the variable is put back before the
  // directory goes.
  ScopedEnv runtime_{"XDG_RUNTIME_DIR", scratch_.path().string()};
};

TEST_F(PrivateLockTest, HoldsOneJobAtATimeSaysTheWaitAndLeavesNothingBehind) {
  testing::NoticeLog notices;
  ToldWait first_wait("pdf:x.pdf", 0ms);
  Result<PrivateLock> first = PrivateLock::hold("render-1-2-x.pdf.lock", "pdf:x.pdf", first_wait);
  ASSERT_TRUE(first) << first.error().message();
  ASSERT_TRUE(first->held());
  struct stat info {};
  ASSERT_EQ(::stat(folder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  std::atomic<bool> second_held{false};
  std::thread second([&] {
    ToldWait wait("pdf:x.pdf", 20ms);
    Result<PrivateLock> held = PrivateLock::hold("render-1-2-x.pdf.lock", "pdf:x.pdf", wait);
    // The lock is given up when `held` leaves scope at the end of the thread, so the folder can be
    // checked for leftovers only after the join.
    second_held = held && held->held();
  });
  // Ten times the second job's delay of 20 ms: by now it has told of its wait, and would have got
  // in if the lock did not hold.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(second_held);
  EXPECT_EQ(notices.lines(),
            std::vector<std::string>{"pdf:x.pdf: waiting for another job on this printer to end"});
  first->release();
  second.join();
  EXPECT_TRUE(second_held);
  EXPECT_TRUE(left_in_folder().empty());
}

// Jobs that remove the lock's file as they end still never hold it two at a time: one that
// locked a file the job before it removed starts again.
TEST_F(PrivateLockTest, RemovingTheFileNeverLetsTwoJobsInAtOnce) {
  std::atomic<int> inside{0};
  std::atomic<int> most_inside{0};
  std::atomic<int> failures{0};
  constexpr int kJobs = 8;
  std::vector<std::thread> jobs;
  jobs.reserve(kJobs);
  for (int t = 0; t < kJobs; ++t) {
    jobs.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        ToldWait wait("LPT1", std::chrono::hours(1));
        Result<PrivateLock> lock = PrivateLock::hold("printer-1-2.lock", "LPT1", wait);
        // An empty lock counts as a failure too: hold() gives one when the folder cannot be used,
        // and the jobs would then run unguarded.
        if (!lock || !lock->held()) {
          ++failures;
          return;
        }
        int now = ++inside;
        int most = most_inside.load();
        // Raises the maximum to `now`. A failed exchange loads the current value into `most`, so
        // the loop ends once `now` is stored or another thread has stored as much.
        while (now > most && !most_inside.compare_exchange_weak(most, now)) {
        }
        std::this_thread::yield();
        // Counted out before the release: the other way round, the next job could enter first and
        // make the count 2 with no lock broken.
        --inside;
        lock->release();
      }
    });
  }
  for (std::thread& job : jobs) job.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(most_inside, 1);
  EXPECT_TRUE(left_in_folder().empty());
}

// What stands at the lock's name, even in the user's own folder, is used only when it is a
// regular file of the user's: a link or a pipe is refused at once, never followed or waited on.
TEST_F(PrivateLockTest, ALinkOrAPipeAtTheLocksNameIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkdir(folder().c_str(), 0700), 0);
  std::string victim = scratch_.file("victim");
  // The target does not exist, so an open with O_CREAT that followed the link would make it; the
  // check after the loop looks for that.
  std::filesystem::create_symlink(victim, folder() + "/link.lock");
  ASSERT_EQ(::mkfifo((folder() + "/pipe.lock").c_str(), 0600), 0);
  for (const char* entry : {"link.lock", "pipe.lock"}) {
    SCOPED_TRACE(entry);
    ToldWait wait("LPT1 (out.pcl)", 0ms);
    Result<PrivateLock> lock = PrivateLock::hold(entry, "LPT1 (out.pcl)", wait);
    ASSERT_FALSE(lock);
    EXPECT_NE(lock.error().message().find("LPT1 (out.pcl): cannot use the lock file " + folder() +
                                          "/" + entry),
              std::string::npos)
        << lock.error().message();
  }
  EXPECT_FALSE(std::filesystem::exists(victim));
}

// A lock folder that another user could have planted names in is not used: the job says why
// and goes on without it.
TEST_F(PrivateLockTest, AFolderThatIsNotPrivateIsSaidAndLeftAlone) {
  struct Case {
    const char* name;
    void (*make)(const std::string& folder, const TempDir& scratch);
    std::string why;
  } cases[] = {
      {"open to others",
       [](const std::string& folder, const TempDir&) {
         ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
         ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
       },
       "open to other users (needs mode 0700)"},
      {"a link",
       [](const std::string& folder, const TempDir& scratch) {
         std::filesystem::create_directory(scratch.file("elsewhere"));
         std::filesystem::create_symlink(scratch.file("elsewhere"), folder);
       },
       "a symbolic link, not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all() on a link removes the link and not its target, so the directory behind it is
    // removed separately.
    std::filesystem::remove_all(folder());
    std::filesystem::remove_all(scratch_.file("elsewhere"));
    c.make(folder(), scratch_);
    testing::NoticeLog notices;
    ToldWait wait("LPT1", 0ms);
    Result<PrivateLock> lock = PrivateLock::hold("printer-1-2.lock", "LPT1", wait);
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->held());
    EXPECT_EQ(notices.lines(), std::vector<std::string>{folder() + ": " + c.why +
                                                        "; this job goes on without the locks "
                                                        "kept there"});
    EXPECT_FALSE(std::filesystem::exists(scratch_.file("elsewhere/printer-1-2.lock")));
  }
}

TEST(PrivateLockNames, TellDestinationsApartAndFitInAName) {
  struct stat folder {};
  folder.st_dev = 0x803;
  folder.st_ino = 0x1234;
  EXPECT_EQ(render_lock_name(folder, "sheet-%d.png"), "render-803-1234-sheet-%d.png.lock");
  EXPECT_EQ(printer_lock_name(folder), "printer-803-1234.lock");
  // 255 characters do not fit in the 234 left, so the hash takes their place and the name has 16 +
  // 16 + 5 = 37. The hash covers the whole base, so a change in the last character still gives
  // another name.
  std::string longest = render_lock_name(folder, std::string(255, 'x'));
  EXPECT_LE(longest.size(), 255u);
  EXPECT_NE(longest, render_lock_name(folder, std::string(254, 'x') + "y"));
}

}  // namespace
}  // namespace platform
