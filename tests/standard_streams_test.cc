// Every program's standard streams at its edges: a standard output that takes nothing fails the
// run with the program's own status and message, and a standard output that was closed at the
// start is treated the same way, never as a descriptor free for a file of the program.

#include <gtest/gtest.h>

#include <string>

#include "testsupport/test_support.h"

namespace {

struct Case {
  const char* name;
  const char* program;
  int exit_code;  // of --help with a standard output that takes nothing
  const char* err;
};

constexpr Case kPrograms[] = {
    {"twoup", TWOUP_PROGRAM, 2, "twoup: cannot write to standard output\n"},
    {"zov", ZOV_PROGRAM, 1, "Can't write standard output: No space left on device\n"},
    {"lpcopy", LPCOPY_PROGRAM, 4, "lpcopy: standard output: write error\n"},
    {"ZENKO", ZENKO_PROGRAM, 0, "ZENKO: standard output: write error\n"},
    {"VANDRELO", VANDRELO_PROGRAM, 5, "VANDRELO: standard output: No space left on device\n"},
    {"TALMOR", TALMOR_PROGRAM, 3, "TALMOR: cannot write to standard output\n"},
    {"pclrender", PCLRENDER_PROGRAM, 1, "pclrender: standard output: No space left on device\n"},
    {"laserkit-twoup", LISTING_FILTER_PROGRAM, 1, "laserkit-twoup: standard output: write error\n"},
};

class StandardStreams : public ::testing::Test {
 protected:
  platform::testing::ProgramRun help(const Case& c, const std::string& redirection) {
    return platform::testing::run_program(
        "/bin/sh", {"-c", std::string("exec \"") + c.program + "\" --help " + redirection},
        dir_.path());
  }
  platform::testing::TempDir dir_;
};

TEST_F(StandardStreams, HelpThatCannotBeWrittenFailsAsDocumented) {
  for (const Case& c : kPrograms) {
    SCOPED_TRACE(c.name);
    auto run = help(c, ">/dev/full");
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST_F(StandardStreams, ClosedStandardOutputTakesNothingLikeAFullOne) {
  for (const Case& c : kPrograms) {
    SCOPED_TRACE(c.name);
    auto run = help(c, ">&-");
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST_F(StandardStreams, HelpIsWrittenWhole) {
  for (const Case& c : kPrograms) {
    SCOPED_TRACE(c.name);
    auto run = help(c, "");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_FALSE(run.out.empty());
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
