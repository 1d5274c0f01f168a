// The setup program sending its commands to network printers that fail it, on the scripted
// console: the run ends with the message that names the printer, and a failed write with the
// failure status.

#include <gtest/gtest.h>

#include <string>

#include "setup/console/scripted_backend.h"
#include "setup/exit_status.h"
#include "setup/setup_program.h"
#include "testsupport/loopback_printer.h"
#include "testsupport/test_support.h"

namespace setup {
namespace {

using Behaviour = platform::testing::LoopbackPrinter::Behaviour;
namespace keys = console::keys;

// Past the about screen, leave, and say yes to sending the settings and both page requests.
RunOutcome leave_and_send(const std::string& lpt1) {
  platform::testing::ScopedEnv printer("LPT1", lpt1);
  platform::testing::ScopedEnv connect("LASERKIT_CONNECT_TIMEOUT", "0.3");
  console::ScriptedBackend backend(3);
  SetupState state;
  console::Console console{backend, state};
  const console::Keystroke yes = keys::character('y');
  backend.add({keys::character(' '), keys::kEnter, keys::kEscape, yes, yes, yes});
  return run_vandrelo(state, console);
}

TEST(VandreloDelivery, APrinterThatHangsUpOrResetsIsAFailedWriteNamedInTheMessage) {
  for (Behaviour behaviour : {Behaviour::closes_early, Behaviour::resets}) {
    SCOPED_TRACE(static_cast<int>(behaviour));
    platform::testing::LoopbackPrinter printer(behaviour, 1);
    RunOutcome outcome = leave_and_send(printer.uri());
    EXPECT_EQ(outcome.exit_code, kExitPrinterWriteFailed);
    EXPECT_NE(outcome.message.find("unable to write to LPT1: LPT1 (" + printer.uri() + "): "),
              std::string::npos)
        << outcome.message;
  }
}

TEST(VandreloDelivery, APrinterThatCannotBeOrNeverAnswersIsNamedInTheMessage) {
  platform::testing::LoopbackPrinter silent(Behaviour::never_accepts);
  struct Case {
    std::string uri;
    std::string reason;
  };
  const Case cases[] = {
      {"socket://printer.example:84907", "the port is not a number from 1 to 65535"},
      {silent.uri(), "no answer in 0.3 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    RunOutcome outcome = leave_and_send(c.uri);
    EXPECT_NE(
        outcome.message.find("unable to open LPT1\nVANDRELO: LPT1 (" + c.uri + "): " + c.reason),
        std::string::npos)
        << outcome.message;
  }
}

TEST(VandreloDelivery, APrinterThatTakesTheCommandsGetsThemAll) {
  // One connection for the settings and one for each page request.
  platform::testing::LoopbackPrinter printer(Behaviour::receives, 0, {}, 3);
  RunOutcome outcome = leave_and_send(printer.uri());
  EXPECT_EQ(outcome.exit_code, kExitSuccess) << outcome.message;
  EXPECT_EQ(outcome.message, "");
  platform::testing::TempDir dir;
  ASSERT_EQ(leave_and_send(dir.file("lpt1")).exit_code, kExitSuccess);
  EXPECT_EQ(printer.received(), platform::testing::read_file(dir.file("lpt1")));
}

}  // namespace
}  // namespace setup
