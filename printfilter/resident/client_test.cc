/*
 * Runs ResidentClient against a copy served from a test directory: finding it, switching it,
 * lending and returning its state, and losing it midway.
 */
#include "printfilter/resident/client.h"

#include <gtest/gtest.h>

#include "printfilter/resident/test_resident.h"

namespace printfilter::resident {
namespace {

class Client : public ::testing::Test {
 protected:
  ResidentClient find() {
    platform::Result<std::optional<ResidentClient>> found =
        ResidentClient::find(dir_.runtime(), {});
    EXPECT_TRUE(found && *found);
    return std::move(**found);
  }

  testing::TestRuntimeDir dir_;
};

TEST_F(Client, FindsNoCopyWhereNoneLives) {
  platform::Result<std::optional<ResidentClient>> found = ResidentClient::find(dir_.runtime(), {});
  ASSERT_TRUE(found);
  EXPECT_FALSE(*found);
  // A socket left by a copy that has gone: the lock is free, so no copy lives.
  { platform::Result<Listener> left = Listener::listen(dir_.runtime()); }
  found = ResidentClient::find(dir_.runtime(), {});
  ASSERT_TRUE(found);
  EXPECT_FALSE(*found);
}

TEST_F(Client, SwitchesBorrowsAndGivesBack) {
  testing::ServingResident resident(dir_.runtime());
  ResidentClient zenko = find();
  // The copy is served from within the test's own process, hence this pid.
  EXPECT_EQ(zenko.pid(), ::getpid());
  // A copy starts on.
  EXPECT_TRUE(*zenko.filter_on());
  ASSERT_TRUE(zenko.switch_filter(false));
  EXPECT_FALSE(*zenko.filter_on());
  ResidentClient job = find();
  // The value is an empty state, not an error, since the copy did answer.
  EXPECT_FALSE(*job.borrow());  // off
  ASSERT_TRUE(zenko.switch_filter(true));
  EXPECT_TRUE(*zenko.filter_on());

  platform::Result<std::optional<FilterState>> state = job.borrow();
  ASSERT_TRUE(state && *state);
  (*state)->underline = true;
  EXPECT_TRUE(*job.give_back(**state));
  // Borrowing over a new connection shows that the returned state is kept by the copy, not by the
  // job's connection.
  platform::Result<std::optional<FilterState>> again = find().borrow();
  ASSERT_TRUE(again && *again);
  EXPECT_TRUE((*again)->underline);
}

TEST_F(Client, ACopyThatGoesMidwayIsAnError) {
  testing::ServingResident resident(dir_.runtime());
  ResidentClient job = find();
  // The state must be out on loan before the stop, so that the return is what meets the missing
  // copy.
  ASSERT_TRUE(job.borrow());
  resident.stop();
  // This tests for an error; a refusal would be a result holding false.
  EXPECT_FALSE(job.give_back(FilterState{}));
}

}  // namespace
}  // namespace printfilter::resident
