// lpcopy as built, with ZENKO's filter off: a private runtime directory and LPT1 set to a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "lpcopy/lpcopy.h"
#include "testsupport/printer_file.h"
#include "testsupport/test_support.h"

namespace lpcopy {
namespace {

// What lpcopy is given as its notice delay.
constexpr std::chrono::milliseconds kNoticeDelay{400};

class LpcopyProgram : public ::testing::Test {
 protected:
  std::vector<std::string> settings() const {
    return {"ZENKO_RUNTIME_DIR=" + runtime_, "LPT1=" + printer_.path(),
            "LASERKIT_NOTICE_DELAY=" + std::to_string(kNoticeDelay.count() / 1000.0)};
  }

  platform::testing::ProgramRun lpcopy(const std::string& input,
                                       const std::vector<std::string>& arguments = {}) {
    return platform::testing::run_program(LPCOPY_PROGRAM, arguments, dir_.path(), settings(),
                                          input);
  }

  platform::testing::StartedProgram start_lpcopy() {
    return platform::testing::StartedProgram(LPCOPY_PROGRAM, {}, dir_.path(), settings());
  }

  // What reached the printer since the last call.
  std::string printed() { return printer_.printed(); }

  platform::testing::TempDir dir_;
  std::string runtime_ = dir_.file("runtime");
  platform::testing::PrinterFile printer_{dir_.file("printer.out")};
};

TEST_F(LpcopyProgram, HelpAndVersionPrintNothing) {
  struct Case {
    std::vector<std::string> arguments;
    std::string out_starts;
  };
  const Case cases[] = {
      {{"--help"}, std::string(kLpcopyUsageText)},
      {{"--version"}, "lpcopy (laserkit) 1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    auto run = platform::testing::run_program(LPCOPY_PROGRAM, c.arguments, dir_.path(), settings());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out.substr(0, c.out_starts.size()), c.out_starts);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(std::filesystem::exists(runtime_));
    EXPECT_EQ(printed(), "");
  }
}

// On a terminal a job that lasts shows the bytes sent, in place, and clears the line at its end;
// elsewhere standard error stays quiet.
TEST_F(LpcopyProgram, ShowsItsProgressOnlyOnATerminal) {
  int terminal = -1;
  int terminal_side = -1;
  ASSERT_EQ(::openpty(&terminal, &terminal_side, nullptr, nullptr, nullptr), 0);
  auto run_slowly = [](platform::testing::StartedProgram& job) {
    job.write(std::string(100000, 'a'));
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    job.write(std::string(100000, 'b'));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return job.finish();
  };
  platform::testing::StartedProgram on_terminal(LPCOPY_PROGRAM, {}, dir_.path(), settings(),
                                                terminal_side);
  EXPECT_EQ(run_slowly(on_terminal).exit_code, 0);
  std::string shown;
  char chunk[4096];
  ::fcntl(terminal, F_SETFL, O_NONBLOCK);
  // The terminal's other side stays open here, so that what was written waits to be read.
  for (ssize_t got; (got = ::read(terminal, chunk, sizeof chunk)) > 0;) shown.append(chunk, got);
  ::close(terminal_side);
  ::close(terminal);
  // The line changes at most every so often, so the count shown is some count past the first write.
  EXPECT_TRUE(std::regex_search(shown, std::regex("\rlpcopy: (1|2)[0-9]{5} bytes sent"))) << shown;
  std::size_t cleared = shown.rfind('\r', shown.size() - 2);
  EXPECT_EQ(shown.substr(cleared), "\r" + std::string(shown.size() - cleared - 2, ' ') + "\r");
  EXPECT_EQ(printed().size(), 200000u);

  auto elsewhere = start_lpcopy();
  auto quiet = run_slowly(elsewhere);
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.err, "");
}

TEST_F(LpcopyProgram, TextModeEndsLinesWithCrLf) {
  EXPECT_EQ(lpcopy("a\nb\r\nc\n\n", {"-t"}).exit_code, 0);
  EXPECT_EQ(printed(), "a\r\nb\r\nc\r\n\r\n");
  EXPECT_EQ(lpcopy("a\nb\r\n").exit_code, 0);
  EXPECT_EQ(printed(), "a\nb\r\n");
}

// "-" is standard input, in its place among the files.
TEST_F(LpcopyProgram, TakesADashForStandardInput) {
  platform::testing::write_file(dir_.file("one"), "one ");
  platform::testing::write_file(dir_.file("two"), "|x|B|");
  EXPECT_EQ(lpcopy("|B", {dir_.file("one"), "-", dir_.file("two")}).exit_code, 0);
  EXPECT_EQ(printed(), "one |B|x|B|");
}

}  // namespace
}  // namespace lpcopy
