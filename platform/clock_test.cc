/*
 * Checks the system clock with SOURCE_DATE_EPOCH set to a number and to a word.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "testsupport/test_support.h"

namespace platform {
namespace {

TEST(SystemClock, HonoursSourceDateEpochInUtc) {
  testing::ScopedEnv epoch("SOURCE_DATE_EPOCH", "550747500");  // 1987-06-15 09:25:00 UTC
  DateTime now = system_clock().now();
  EXPECT_EQ(now.year, 1987);
  EXPECT_EQ(now.month, 6);
  EXPECT_EQ(now.day, 15);
  EXPECT_EQ(now.hour, 9);
  EXPECT_EQ(now.minute, 25);
}

TEST(SystemClock, IgnoresAMalformedEpoch) {
  testing::ScopedEnv epoch("SOURCE_DATE_EPOCH", "yesterday");
  // The parse stops at the first letter, so the real time is used, and its year is merely bounded
  // from below.
  EXPECT_GE(system_clock().now().year, 2024);
}

}  // namespace
}  // namespace platform
