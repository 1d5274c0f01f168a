/*
 * Runs the whole program against scripted keys and checks what was printed, what the screen showed
 * and how the run ended. The fixture points LPT1 at a scratch file, and the scripted backend keeps
 * a snapshot for each key the program waits for. Snapshot numbers therefore count keys from 0: the
 * about screen is 0 and the first option screen is 1. A script has to answer the leave prompts, or
 * the run ends with the input instead. Tests that need several runs build their own backend, state
 * and console.
 */
#include "setup/setup_program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "setup/console/scripted_backend.h"
#include "setup/exit_status.h"
#include "setup/option_screen.h"
#include "testsupport/test_support.h"

namespace setup {
namespace {

using console::Keystroke;
using console::Snapshot;
using setup::DisplayType;
namespace keys = console::keys;

std::string esc(const std::string& body) { return "\x1b[" + body; }

// A space closes a text screen, but on the option screen it moves the bar one item on, so it is
// used as "any key" only where a screen waits for one.
const Keystroke kAnyKey = keys::character(' ');
const Keystroke kY = keys::character('y');
const Keystroke kN = keys::character('n');

// A run of the whole program on the scripted backend, printing into a scratch file.
class ProgramTest : public ::testing::Test {
 protected:
  explicit ProgramTest(int video_mode = 3) : backend_(video_mode) {}

  RunOutcome run() { return run_vandrelo(state_, console_); }
  void keys(std::initializer_list<Keystroke> script) { backend_.add(script); }
  void type(std::string_view text) { backend_.type(text); }
  std::string printed() const { return platform::testing::read_file(lpt1_file_); }
  bool lpt1_exists() const { return std::filesystem::exists(lpt1_file_); }
  const Snapshot& last_wait() const { return backend_.snapshots().back(); }
  // The screen when the program waited for key number `n` (from 0).
  const console::DisplayMemory& at_key(std::size_t n) const {
    return backend_.snapshots().at(n).memory;
  }

  // The order of these members matters: the file name needs the directory, the variable needs the
  // file name, and the console needs both the backend and the state.
  platform::testing::TempDir dir_;
  std::string lpt1_file_ = dir_.file("lpt1");
  platform::testing::ScopedEnv lpt1_{"LPT1", lpt1_file_};
  console::ScriptedBackend backend_;
  SetupState state_;
  console::Console console_{backend_, state_};
};

// The bar starts on item 0 and stays where the last choice left it, so each line of keys goes on
// from the one before. The choices fall on items 5, 7, 10, 13, 21 and 23.
TEST_F(ProgramTest, WorkedExampleWithBothPageRequests) {
  keys({kAnyKey});  // about screen away
  keys({keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kEnter});
  keys({keys::kDown, keys::kDown, keys::kEnter});                             // 7506 PRESTIGE
  keys({keys::kDown, keys::kDown, keys::kDown, keys::kEnter});                // EPSON FX-80
  keys({keys::kRight, keys::kEnter});                                         // Landscape
  keys({keys::kRight, keys::kDown, keys::kDown, keys::kDown, keys::kEnter});  // Letter
  keys({keys::kDown, keys::kDown, keys::kEnter});                             // copy count
  type("25\r");
  // F1 opens the help for the current item and a key closes it, which must not disturb the
  // choices. The three yes answers leave the program and ask for both pages.
  keys({keys::kF1, kAnyKey, keys::kEscape, kY, kY, kY});
  RunOutcome outcome = run();
  EXPECT_EQ(outcome.exit_code, kExitSuccess);
  EXPECT_EQ(outcome.message, "");
  EXPECT_EQ(backend_.keys_left(), 0u);
  EXPECT_EQ(printed(), esc("7504;1;1s") + esc("7506;0;1s") + esc("3;1r") + esc("1p") + esc(";3x") +
                           esc("25u") + esc("2 r") + esc("3 r"));
  // The page requests are written separately, so they do not count towards the 42 bytes of
  // settings.
  EXPECT_EQ(state_.printer_cmd.size(), 42u);
  for (int item : {5, 7, 10, 13, 21, 23}) EXPECT_TRUE(state_.selected[item]) << item;
}

TEST_F(ProgramTest, AboutScreenComesFirst) {
  // Key 0 closes the about screen, key 1 opens it again from the option screen, key 2 closes it
  // and key 3 leaves. The even snapshots are thus the about screen and the odd ones the option
  // screen.
  keys({kAnyKey, keys::kF2, keys::kEnter, keys::kEscape, kY, kN, kN});
  run();
  EXPECT_EQ(at_key(0).row_text(0).substr(4, 17), "30 September 1986");
  EXPECT_EQ(at_key(1).row_text(0).substr(26, 26), "QMS KISS (TM) Version: 1.1");
  EXPECT_EQ(at_key(2).row_text(0).substr(4, 17), "30 September 1986");  // F2
  EXPECT_EQ(at_key(3).row_text(0).substr(26, 26), "QMS KISS (TM) Version: 1.1");
}

// The empty settings string is still written, so the file exists with no bytes in it. RETURN at
// the last prompt counts as a no.
TEST_F(ProgramTest, LeavingAtOnceOpensLpt1AndWritesNothing) {
  keys({kAnyKey, keys::kEscape, kY, kN, keys::kEnter});
  RunOutcome outcome = run();
  EXPECT_EQ(outcome.exit_code, kExitSuccess);
  EXPECT_TRUE(lpt1_exists());
  EXPECT_EQ(printed(), "");
}

TEST_F(ProgramTest, PageRequestsAreSentWithoutSettings) {
  // Q leaves the option screen as Escape does, and a capital Y is a yes. Only the Font Test Pages
  // are accepted, so their command is the whole output.
  keys({kAnyKey, keys::character('Q'), keys::character('Y'), kN, keys::character('Y')});
  run();
  EXPECT_EQ(printed(), esc("3 r"));
}

TEST_F(ProgramTest, LeavePromptsOnRow22) {
  // Key 2 answers the exit prompt, key 3 the Start-up Page and key 4 the Font Test Pages, which
  // gives the key numbers in the table below.
  keys({kAnyKey, keys::character('x'), kY, kY, kN});
  run();
  struct Prompt {
    std::size_t key;
    std::string text;
    int cursor_column;
  };
  const Prompt prompts[] = {
      {2, "Do you want to exit program (y/n)?", 36},
      {3, "Do you want to print Start-up Page (y/n)?", 43},
      {4, "Do you want to print Font Test Pages (y/n)?", 45},
  };
  for (const Prompt& prompt : prompts) {
    SCOPED_TRACE(prompt.text);
    const Snapshot& shown = backend_.snapshots().at(prompt.key);
    std::string row = shown.memory.row_text(22);
    EXPECT_EQ(row.substr(0, prompt.text.size()), prompt.text);
    // The rest of the row must be blank, so no tail of an earlier prompt may remain.
    EXPECT_EQ(row.substr(prompt.text.size()), std::string(80 - prompt.text.size(), ' '));
    EXPECT_EQ(shown.memory.attribute(22, 0), 0x0B);
    EXPECT_EQ(shown.cursor, (console::Cursor{22, prompt.cursor_column}));
    // The screen was cleared for the prompts.
    EXPECT_EQ(shown.memory.row_text(0), std::string(80, ' '));
  }
  EXPECT_EQ(printed(), esc("2 r"));
}

TEST_F(ProgramTest, DecliningToLeaveKeepsEverything) {
  // Item 2 is marked, then leaving is declined with n, with RETURN and with F1. Up moves the bar
  // to item 1. The two Escapes in a row are needed because the first prompt after F1 is answered
  // without a key of its own; the second Escape brings the prompt that takes the y.
  keys({kAnyKey, keys::kDown, keys::kDown, keys::kEnter, keys::kEscape, kN, keys::kEscape,
        keys::kEnter, keys::kEscape, keys::kF1, keys::kUp, keys::kEscape, keys::kEscape, kY, kN,
        kN});
  run();
  // After "n" and RETURN the option screen is back, the bar still on item 2 and it still marked.
  for (std::size_t key : {6u, 8u}) {
    SCOPED_TRACE(key);
    const console::DisplayMemory& screen = at_key(key);
    EXPECT_EQ(screen.row_text(0).substr(26, 26), "QMS KISS (TM) Version: 1.1");
    EXPECT_EQ(screen.attribute(5, 11), kColourRoles.attr_current);
    EXPECT_EQ(screen.row_text(22).find("Do you"), std::string::npos);
  }
  // F1 answered the prompt as 0 and left its scan code for the next no-echo read: the next
  // prompt took it as its answer, also a no.
  EXPECT_EQ(state_.current_item, 1);
  // The font chosen before the refusals is printed, so declining dropped no setting.
  EXPECT_EQ(printed(), esc("382;0;1s"));
}

// Each case types one entry and follows it to the option screen, the printer file and the beeps.
// The shown text is padded to four characters, while the command keeps the digits as typed.
TEST_F(ProgramTest, CopyCountEntry) {
  struct Case {
    const char* name;
    std::string typed;
    std::string shown;
    std::string command;
    int beeps;
    int entries;  // times the entry started
  };
  // In "50016" the first four digits make 5001, which is too large, so the entry restarts and only
  // the 6 counts. "0012" passes as 12 with its zeros kept, and "5ab" beeps twice without ending
  // the entry.
  const Case cases[] = {
      {"one digit and RETURN", "7\r", "   7", "7u", 0, 1},
      {"zero asks again", "0\r7\r", "   7", "7u", 0, 2},
      {"RETURN alone asks again", "\r12\r", "  12", "12u", 0, 2},
      {"four digits end the entry", "5000", "5000", "5000u", 0, 1},
      {"above 5000 asks again without RETURN", "50016\r", "   6", "6u", 0, 2},
      {"leading zeros stay", "0012", "0012", "0012u", 0, 1},
      {"letters beep", "5ab\r", "   5", "5u", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own printer file, so the output of one cannot be mistaken for that of
    // another.
    platform::testing::TempDir scratch;
    platform::testing::ScopedEnv printer("LPT1", scratch.file("lpt1"));
    console::ScriptedBackend script{3};
    SetupState fresh;
    console::Console screen{script, fresh};
    // End moves the bar to the copy count, the last item, and RETURN opens the entry.
    script.add({kAnyKey, keys::kEnd, keys::kEnter});
    script.type(c.typed);
    script.add({keys::kEscape, kY, kN, kN});
    RunOutcome outcome = run_vandrelo(fresh, screen);
    EXPECT_EQ(outcome.exit_code, kExitSuccess);
    EXPECT_EQ(script.keys_left(), 0u);
    EXPECT_EQ(fresh.copy_count_text, c.shown);
    EXPECT_EQ(platform::testing::read_file(scratch.file("lpt1")), esc(c.command));
    EXPECT_EQ(script.beeps(), c.beeps);
    // The option screen after the entry: the field shows the count, row 23 holds no digits.
    const Snapshot& menu = script.snapshots().at(3 + c.typed.size());
    EXPECT_EQ(menu.memory.row_text(24).substr(19, 4), c.shown);
    EXPECT_EQ(menu.memory.row_text(23).substr(19, 4), "    ");
    // Each entry started with the cursor on row 23, column 19.
    int starts = 0;
    // Only the waits for typed keys are searched. An accepted digit moves the cursor on and a beep
    // leaves it alone, so a wait at column 19 marks a fresh entry: "0", RETURN, "7", RETURN has
    // two.
    for (std::size_t key = 3; key < 3 + c.typed.size(); ++key) {
      if (script.snapshots()[key].cursor == console::Cursor{23, 19}) ++starts;
    }
    EXPECT_EQ(starts, c.entries);
  }
}

TEST_F(ProgramTest, CopyCountDigitsEchoOnRow23) {
  keys({kAnyKey, keys::kEnd, keys::kEnter});
  type("42\r");
  keys({keys::kEscape, kY, kN, kN});
  run();
  // Keys 3 and 4 are the digits, so snapshot 5 is the wait for RETURN. Two digits from column 19
  // leave the cursor on column 21.
  const Snapshot& before_return = backend_.snapshots().at(5);
  EXPECT_EQ(before_return.memory.row_text(23).substr(19, 4), "42  ");
  EXPECT_EQ(before_return.cursor, (console::Cursor{23, 21}));
}

TEST_F(ProgramTest, MarginsGiveTheNoticeAndChangeNothing) {
  keys({kAnyKey, keys::kHome});
  // Each plus moves the bar one item on, from item 0 to item 14, the first margin item.
  for (int i = 0; i < 14; ++i) keys({keys::character('+')});
  keys({keys::kEnter, kAnyKey, keys::kDown, keys::kDown, keys::kF1, kAnyKey});
  keys({keys::kEscape, kY, kN, kN});
  run();
  // Keys 2 to 15 are the pluses and key 16 is RETURN, so key 17 dismisses the first notice. Two
  // Downs and F1 follow as 18 to 20, and key 21 dismisses the second, which comes from the help
  // request for item 16.
  const std::size_t notice_keys[] = {17, 21};
  for (std::size_t key : notice_keys) {
    SCOPED_TRACE(key);
    const Snapshot& notice = backend_.snapshots().at(key);
    EXPECT_EQ(notice.memory.row_text(23).substr(15, 36), "Not yet implemented, be patient. . .");
    EXPECT_EQ(notice.memory.attribute(23, 15), kColourRoles.attr_normal);
    EXPECT_EQ(notice.memory.row_text(24).substr(0, 30), "Press any key to continue. . .");
    // Afterwards the notice is gone and the option screen is back.
    const Snapshot& after = backend_.snapshots().at(key + 1);
    EXPECT_EQ(after.memory.row_text(23).substr(15, 36), std::string(36, ' '));
    EXPECT_EQ(after.memory.row_text(24).substr(6, 12), "COPY COUNT :");
  }
  // The bar has moved, but choosing a margin and asking for its help added nothing to the output.
  EXPECT_EQ(state_.current_item, 16);
  EXPECT_EQ(printed(), "");
}

// The cases take the first and last item of each group, where a wrong range limit would show.
// Margins are left out because their help is the notice.
TEST_F(ProgramTest, HelpOpensTheScreenOfTheItemsGroup) {
  struct Case {
    int item;
    std::string title;
  };
  const Case cases[] = {
      {0, "Font Selection Help Screen"},
      {8, "Font Selection Help Screen"},
      {9, "Emulation Mode Selection Help Screen"},
      {11, "Emulation Mode Selection Help Screen"},
      {12, "Page Orientation Help Screen"},
      {13, "Page Orientation Help Screen"},
      {18, "Paper Size Help Screen"},
      {22, "Paper Size Help Screen"},
      {23, "Copy Count Selection Help Screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    console::ScriptedBackend script{3};
    SetupState fresh;
    console::Console screen{script, fresh};
    script.add(kAnyKey);
    // One space for each step brings the bar to the item, so the slash that asks for help is key 1
    // + item, and the key that closes the help is 2 + item.
    for (int i = 0; i < c.item; ++i) script.add(keys::character(' '));
    // The script stops at F2, so the run ends when the input runs out and its outcome is not
    // looked at.
    script.add({keys::character('/'), keys::kEnter, keys::kF2});
    run_vandrelo(fresh, screen);
    const console::DisplayMemory& help = script.snapshots().at(2 + c.item).memory;
    std::string row = help.row_text(0);
    // Leading spaces are skipped, so the check does not depend on where the title starts.
    EXPECT_EQ(row.substr(row.find_first_not_of(' '), c.title.size()), c.title);
    // RETURN closed the help and did nothing else: no mark, bar on the same item.
    const console::DisplayMemory& menu = script.snapshots().at(3 + c.item).memory;
    EXPECT_EQ(menu.attribute(kMenuItems[c.item].row, kMenuItems[c.item].column),
              kColourRoles.attr_current);
    EXPECT_EQ(fresh.selected[c.item], 0);
    // RETURN on the help screen for item 23 must not open the copy count entry, so the starting
    // text is still there.
    EXPECT_EQ(fresh.copy_count_text, "   1");
  }
}

TEST_F(ProgramTest, CtrlCOnTheOptionScreenRedrawsIt) {
  keys({kAnyKey, keys::kDown, keys::character(3), keys::kEscape, kY, kN, kN});
  run();
  // Snapshot 3 is the wait after Ctrl+C. The bar is still on item 1, one row below the first item.
  EXPECT_EQ(at_key(3).attribute(4, 11), kColourRoles.attr_current);
  EXPECT_EQ(at_key(3).row_text(0).substr(26, 26), "QMS KISS (TM) Version: 1.1");
  EXPECT_EQ(backend_.beeps(), 0);
  EXPECT_EQ(printed(), "");
}

TEST_F(ProgramTest, UnopenableLpt1EndsAtOnceWithTheMessageAndItsCode) {
  // The directory "missing" does not exist, so the file cannot be created. This value replaces the
  // one set by the fixture until the test ends.
  platform::testing::ScopedEnv broken("LPT1", dir_.file("missing/lpt1"));
  keys({kAnyKey, keys::kEnter, keys::kEscape, kY, kY, kY});
  RunOutcome outcome = run();
  EXPECT_EQ(outcome.exit_code, kExitPrinterUnavailable);
  EXPECT_NE(outcome.message.find("unable to open LPT1"), std::string::npos);
  // No later prompt asked for a key.
  EXPECT_EQ(backend_.keys_left(), 2u);
  const console::DisplayMemory& screen = console_.memory(DisplayType::colour);
  // The message starts at column 36 of row 22, where the exit prompt left the cursor, and its line
  // break takes the cursor to the start of row 23.
  EXPECT_EQ(screen.row_text(22).substr(36, 19), "unable to open LPT1");
  EXPECT_EQ(screen.row_text(23), std::string(80, ' '));
  EXPECT_EQ(console_.cursor(), (console::Cursor{23, 0}));
}

TEST_F(ProgramTest, FailedWriteToLpt1IsReported) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // This device opens normally but refuses data as if the disk were full, so the failure comes at
  // the write or the close. A font is chosen first because an empty output would have nothing to
  // fail on.
  platform::testing::ScopedEnv full("LPT1", "/dev/full");
  keys({kAnyKey, keys::kEnter, keys::kEscape, kY, kY, kY});
  RunOutcome outcome = run();
  EXPECT_EQ(outcome.exit_code, kExitPrinterWriteFailed);
  EXPECT_NE(outcome.message.find("unable to write to LPT1"), std::string::npos);
  EXPECT_EQ(backend_.keys_left(), 2u);
}

TEST_F(ProgramTest, SignalNotedAfterTheLastKeyWaitEndsTheRunBeforeLpt1Opens) {
  keys({kAnyKey, keys::kEscape, kY, kN, kN});
  // The third key is the yes at the exit prompt. The signal is noted right after it, when no key
  // wait is left to report it before LPT1 is opened.
  backend_.note_signal_after(3, SIGHUP);
  RunOutcome outcome = run();
  EXPECT_EQ(outcome.signal, SIGHUP);
  EXPECT_EQ(outcome.exit_code, kExitNoTerminal);
  EXPECT_FALSE(lpt1_exists());
  EXPECT_EQ(backend_.keys_left(), 2u);
}

TEST_F(ProgramTest, InputEndingEndsTheRun) {
  // The script runs out while the option screen waits for a key, with no leave sequence begun, so
  // LPT1 is never opened.
  keys({kAnyKey, keys::kDown});
  RunOutcome outcome = run();
  EXPECT_EQ(outcome.exit_code, kExitNoTerminal);
  EXPECT_FALSE(outcome.message.empty());
  EXPECT_FALSE(lpt1_exists());
}

class ModeTest : public ProgramTest, public ::testing::WithParamInterface<int> {
 protected:
  // The test framework sets the parameter before it builds the fixture, so it can be read here
  // already.
  ModeTest() : ProgramTest(GetParam()) {}
};

TEST_P(ModeTest, DisplayModeDuringAndAfterTheRun) {
  int start_mode = GetParam();
  bool monochrome = start_mode == 7;
  keys({kAnyKey, keys::kEnter, keys::kEscape, kY, kN, kN});
  RunOutcome outcome = run();
  EXPECT_EQ(outcome.exit_code, kExitSuccess);
  EXPECT_EQ(state_.is_monochrome, monochrome);
  // The option screen, drawn into the memory of the display type and shown from it.
  const Snapshot& menu = backend_.snapshots().at(1);
  EXPECT_EQ(menu.monochrome, monochrome);
  EXPECT_EQ(menu.memory.row_text(0).substr(26, 26), "QMS KISS (TM) Version: 1.1");
  // Row 3, column 11 is the first item, where the bar stands at the start.
  EXPECT_EQ(menu.memory.attribute(3, 11), monochrome ? 0x70 : 0x30);
  EXPECT_EQ(menu.memory.attribute(2, 12), monochrome ? 0x0F : 0x03);
  const Snapshot& marked = backend_.snapshots().at(2);
  // After RETURN the item is both marked and current, and the bar's attribute still wins.
  EXPECT_EQ(marked.memory.attribute(3, 11), monochrome ? 0x70 : 0x30);
  // The mode found at the start must be back after the run, even where the program worked in
  // another one.
  EXPECT_EQ(console_.get_video_mode(), start_mode);
  EXPECT_EQ(printed(), esc("380;0;1s"));
}

// Mode 7 takes the monochrome path, where the mode is left alone. Mode 3 is already the colour
// mode, and mode 2 has to be switched to it and put back at the end.
INSTANTIATE_TEST_SUITE_P(StartModes, ModeTest, ::testing::Values(7, 3, 2));

}  // namespace
}  // namespace setup
