/*
 * Runs the ZENKO command against a simulated machine and checks its messages, its exit code and
 * the two vectors it rewires. The fixture keeps one machine for a whole test: the first run
 * installs the filter and each later one flips it off or on, so the number of earlier runs decides
 * the state. Printing through the machine then shows whether the filter changed the bytes or they
 * went straight through.
 */
#include "printfilter/zenko.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "printfilter/memory_machine.h"

namespace printfilter {
namespace {

// Only the installing run prints the sign-on; later runs print just the switch message.
const std::string kInstallLines = std::string(kSignOn) + "\n" + std::string(kInstalled);

std::string help_text() {
  std::string text;
  for (std::string_view line : kHelpText) text += line;
  return text;
}

// Fails a test whenever a vector change leaves both vectors leading to the filter.
class CheckedMachine : public MemoryMachine {
 public:
  // The check runs after each single write, so the order of a switch matters. Going off must first
  // give kPrinterVector back to the machine and only then point kFilterVector at the filter; going
  // on needs the reverse order.
  void set_vector(std::uint8_t vector, Handler handler) override {
    MemoryMachine::set_vector(vector, handler);
    EXPECT_FALSE(first_byte_at(get_vector(kPrinterVector)) == kFarCall &&
                 first_byte_at(get_vector(kFilterVector)) == kFarCall)
        << "both vectors lead to the filter";
  }
};

class Zenko : public ::testing::Test {
 protected:
  std::string run(std::vector<std::string> arguments = {}) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(run_zenko(arguments, machine_, out, err), kZenkoOk);
    EXPECT_EQ(err.str(), "");
    return out.str();
  }
  // Recognises the filter by the first byte of the handler, since the machine's own handler starts
  // with a different one.
  bool on() { return machine_.first_byte_at(machine_.get_vector(kPrinterVector)) == kFarCall; }

  CheckedMachine machine_;
};

TEST_F(Zenko, InstallsThenSwitchesOffAndOn) {
  EXPECT_EQ(run(), kInstallLines);
  EXPECT_EQ(machine_.resident_ends(), 1);
  EXPECT_TRUE(on());
  EXPECT_EQ(machine_.get_vector(kFilterVector), MemoryMachine::kMachinePrinterHandler);

  EXPECT_EQ(run(), kSwitchedOff);
  EXPECT_FALSE(on());
  EXPECT_EQ(machine_.get_vector(kPrinterVector), MemoryMachine::kMachinePrinterHandler);
  EXPECT_EQ(machine_.first_byte_at(machine_.get_vector(kFilterVector)), kFarCall);

  EXPECT_EQ(run(), kSwitchedOn);
  EXPECT_TRUE(on());
  // Still one after three runs: switching reuses what the first run installed.
  EXPECT_EQ(machine_.entries_made(), 1);
  EXPECT_EQ(machine_.resident_ends(), 1);
}

TEST_F(Zenko, HelpComesFirstAndTheRunGoesOn) {
  EXPECT_EQ(run({"-?"}), help_text() + kInstallLines);
  EXPECT_EQ(run({"-?"}), help_text() + std::string(kSwitchedOff));
  // help_text() is built from kHelpText itself, so a literal is needed to pin the wording.
  EXPECT_EQ(help_text().substr(0, 23), "ZENKO HELP\n__________\n\n");
}

TEST(ZenkoRequest, OnlyTheKnownFormsAreTaken) {
  struct Case {
    std::vector<std::string> arguments;
    ZenkoRequest request;
  };
  const Case cases[] = {
      {{}, ZenkoRequest::run},
      {{"-?"}, ZenkoRequest::run},
      {{"--help"}, ZenkoRequest::help},
      {{"--version"}, ZenkoRequest::version},
      {{"--status"}, ZenkoRequest::status},
      {{"--stop"}, ZenkoRequest::stop},
      {{"-h"}, ZenkoRequest::refused},
      {{"--stauts"}, ZenkoRequest::refused},
      {{"-?x"}, ZenkoRequest::refused},
      {{"/?"}, ZenkoRequest::refused},
      {{""}, ZenkoRequest::refused},
      {{"x", "-?"}, ZenkoRequest::refused},
      {{"-?", "more"}, ZenkoRequest::refused},
      {{"--status", "--help"}, ZenkoRequest::refused},
      {{"--stop", "--status"}, ZenkoRequest::refused},
  };
  for (const Case& c : cases) {
    // front() on an empty vector is undefined, so the case without arguments gets its own label.
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
    EXPECT_EQ(zenko_request(c.arguments), c.request);
  }
}

TEST_F(Zenko, WithoutRoomNothingIsInstalled) {
  machine_.take_all_memory();
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(run_zenko({}, machine_, out, err), kZenkoFailed);
  EXPECT_EQ(out.str(), kNoMemory);
  EXPECT_EQ(err.str(), "ZENKO: private stack: Cannot allocate memory\n");
  EXPECT_EQ(machine_.get_vector(kPrinterVector), MemoryMachine::kMachinePrinterHandler);
  EXPECT_EQ(machine_.get_vector(kFilterVector), 0u);
  EXPECT_EQ(machine_.resident_ends(), 0);
  machine_.print("|B|");
  EXPECT_EQ(machine_.printed(0), "|B|");
}

TEST_F(Zenko, WhileOnEveryRequestGoesToPrinterZeroAndFindsItReady) {
  run();
  machine_.set_printer_status(0x08);  // the printer is switched off
  EXPECT_EQ(machine_.print("|U|a", 0), kReadyStatus);
  EXPECT_EQ(machine_.print("b|U|", 1), kReadyStatus);
  EXPECT_EQ(machine_.printer_request(kReadStatus, 0, 0), kReadyStatus);
  EXPECT_EQ(machine_.printer_request(kInitializePrinter, 0, 2), kReadyStatus);
  // The first |U| turns underline on and the second turns it off, though they were sent to
  // printers 0 and 1: one filter state serves both.
  EXPECT_EQ(machine_.printed(0), "\033&dDab\033&d@");
  EXPECT_EQ(machine_.printed(1), "");
  EXPECT_EQ(machine_.other_requests(),
            (std::vector<std::uint8_t>{kReadStatus, kInitializePrinter}));
}

TEST_F(Zenko, WhileOffPrintingGoesStraightAndLeavesTheFilterAlone) {
  run();
  machine_.print("|B|");
  run();
  EXPECT_EQ(machine_.print("|U|x\002", 1), kReadyStatus);
  EXPECT_EQ(machine_.printed(1), "|U|x\002");
  // Stops the test here on null, because the next lines dereference the filter.
  ASSERT_NE(machine_.filter(), nullptr);
  // Bold comes from the |B| printed while on; the |U| sent while off never reached the filter.
  EXPECT_TRUE(machine_.filter()->state().bold);
  EXPECT_FALSE(machine_.filter()->state().underline);
}

TEST_F(Zenko, TheFilterStateOutlivesASwitch) {
  run();
  // The escape sequence is cut in the middle, before its closing W, and the filter is switched off
  // and on in between. Its count of 2 must survive, so that the two bytes after W, the bar and
  // \002, pass as raw data and not as markup.
  machine_.print("|B|\033*b2");
  run();
  run();
  machine_.print("W|\002x");
  // Bold also survives: x is struck three times, each repeat shifted by 4, and the final -8 takes
  // back both shifts.
  const std::string x3 = "x\b\033&a+4Hx\b\033&a+4Hx\033&a-8H";
  EXPECT_EQ(machine_.printed(0), "\033*b2W|\002" + x3);
}

}  // namespace
}  // namespace printfilter
