/*
 * Tests how a print job borrows the filter's state from a resident copy, filters with it and gives
 * it back. The tests share a runtime directory, the lending under test and a port that records its
 * bytes; a test that needs a copy starts one on that directory. Comparing the recorded bytes shows
 * both what was filtered and what is still held back.
 */
#include "printfilter/resident/filter_lending.h"

#include <gtest/gtest.h>

#include <string>

#include "printfilter/resident/test_resident.h"
#include "testsupport/bytes.h"

namespace printfilter::resident {
namespace {

using platform::testing::bytes_of;

// A printer that keeps what it is sent, or fails every send.
class KeptPort : public platform::PrinterPort {
 public:
  explicit KeptPort(int printer, bool failing = false) : PrinterPort(printer), failing_(failing) {}
  platform::Result<void> send(std::span<const unsigned char> bytes) override {
    // Fails before anything is appended, so kept stays empty on a failing port.
    if (failing_) return platform::Error{"write", "kept", EIO, {}};
    kept.append(bytes.begin(), bytes.end());
    return {};
  }
  platform::Result<void> close() override { return {}; }
  std::string kept;

 private:
  bool failing_;
};

class Lending : public ::testing::Test {
 protected:
  // Uses a client of its own, apart from lending_. A failed ASSERT leaves just this helper, and
  // the calling test goes on.
  void switch_off() {
    platform::Result<std::optional<ResidentClient>> zenko =
        ResidentClient::find(dir_.runtime(), {});
    ASSERT_TRUE(zenko && *zenko);
    ASSERT_TRUE((*zenko)->switch_filter(false));
  }

  testing::TestRuntimeDir dir_;
  FilterLending lending_{{}};
  KeptPort printer_{0};
};

TEST_F(Lending, TakesNoJobWithoutAFilterThatIsOn) {
  platform::Result<std::unique_ptr<platform::HandledJob>> none = lending_.begin_job(printer_);
  ASSERT_TRUE(none);
  // Having no copy to borrow from is not an error: the result is good and holds a null job.
  EXPECT_FALSE(*none);
  testing::ServingResident resident(dir_.runtime());
  switch_off();
  platform::Result<std::unique_ptr<platform::HandledJob>> off = lending_.begin_job(printer_);
  ASSERT_TRUE(off);
  EXPECT_FALSE(*off);
}

TEST_F(Lending, AJobFiltersWithTheBorrowedStateAndSendsWhatIsHeldAtItsEnd) {
  testing::ServingResident resident(dir_.runtime());
  platform::Result<std::unique_ptr<platform::HandledJob>> job = lending_.begin_job(printer_);
  ASSERT_TRUE(job && *job);
  ASSERT_TRUE((*job)->print(bytes_of("|U|a|")));
  // The second |U| is split over two calls: its first bar is held until U| completes it. The final
  // |1 could still grow into a marker, so it waits for end().
  ASSERT_TRUE((*job)->print(bytes_of("U|b|1")));
  EXPECT_EQ(printer_.kept, "\033&dDa\033&d@b");
  ASSERT_TRUE((*job)->end());
  EXPECT_EQ(printer_.kept, "\033&dDa\033&d@b|1");

  // The next job goes on from the state given back.
  platform::Result<std::unique_ptr<platform::HandledJob>> next = lending_.begin_job(printer_);
  ASSERT_TRUE(next && *next);
  ASSERT_TRUE((*next)->print(bytes_of("|U|")));
  ASSERT_TRUE((*next)->end());
  EXPECT_EQ(printer_.kept, "\033&dDa\033&d@b|1\033&dD");
}

TEST_F(Lending, APrinterThatFailsFailsTheJobAndTheStateStillGoesBack) {
  testing::ServingResident resident(dir_.runtime());
  KeptPort failing(0, true);
  platform::Result<std::unique_ptr<platform::HandledJob>> job = lending_.begin_job(failing);
  ASSERT_TRUE(job && *job);
  EXPECT_FALSE((*job)->print(bytes_of("x|1")));
  EXPECT_FALSE((*job)->end());
  // The first job object still exists here, so the state has to be back by end(), not by the job's
  // destruction.
  platform::Result<std::unique_ptr<platform::HandledJob>> next = lending_.begin_job(printer_);
  ASSERT_TRUE(next && *next);
  ASSERT_TRUE((*next)->end());
}

}  // namespace
}  // namespace printfilter::resident
