/*
 * Checks the exact bytes a progress line writes, with a string stream in place of the terminal.
 * The pace alone decides the timing: a zero delay lets the first update draw, and an hour stands
 * for a moment that does not come while the test runs.
 */
#include "platform/progress_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

namespace platform {
namespace {

constexpr ProgressLine::Pace kAtOnce{.delay = {}, .interval = {}};

TEST(ProgressLine, IsRedrawnInPlaceAndBlankedAtTheEnd) {
  std::ostringstream terminal;
  ProgressLine line(terminal, ProgressLine::Shown::on_terminal, kAtOnce);
  line.update([] { return std::string("job: 10 sent"); });
  line.update([] { return std::string("job: 9"); });
  line.clear();
  line.clear();
  // The second text has 6 characters against the 12 drawn before, so 6 blanks follow it. The first
  // clear then covers 6 columns, and the second writes nothing.
  EXPECT_EQ(terminal.str(), "\rjob: 10 sent\rjob: 9      \r      \r");
}

TEST(ProgressLine, NothingIsDrawnOffATerminalOrBeforeItsDelay) {
  std::ostringstream terminal;
  int made = 0;
  auto text = [&made] {
    ++made;
    return std::string("job");
  };
  ProgressLine never(terminal, ProgressLine::Shown::never, kAtOnce);
  never.update(text);
  never.clear();
  ProgressLine later(terminal, ProgressLine::Shown::on_terminal,
                     {.delay = std::chrono::hours(1), .interval = {}});
  later.update(text);
  later.clear();
  EXPECT_EQ(terminal.str(), "");
  EXPECT_EQ(made, 0);
}

TEST(ProgressLine, ARedrawWaitsForItsInterval) {
  std::ostringstream terminal;
  ProgressLine line(terminal, ProgressLine::Shown::on_terminal,
                    {.delay = {}, .interval = std::chrono::hours(1)});
  line.update([] { return std::string("first"); });
  line.update([] { return std::string("second"); });
  EXPECT_EQ(terminal.str(), "\rfirst");
}

}  // namespace
}  // namespace platform
