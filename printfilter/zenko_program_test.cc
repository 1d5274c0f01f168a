// ZENKO and lpcopy as built, on a machine of their own: a private runtime directory and LPT1 set
// to a file. Every resident copy started here is ended and reaped before a test ends.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/test_support.h"
#include "printfilter/filter.h"
#include "printfilter/printer_output.h"
#include "printfilter/zenko.h"

namespace printfilter {
namespace {

using platform::testing::read_file;
using platform::testing::write_file;

const std::string kInstallLines = std::string(kSignOn) + "\n" + std::string(kInstalled);

std::string bold(char c) {
  return std::string(1, c) + "\b\033&a+4H" + c + "\b\033&a+4H" + c + "\033&a-8H";
}

class ZenkoProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Resident copies detach from the programs that start them; this way they come back to
    // this process when they end, to be reaped.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  }

  void SetUp() override {
    runtime_ = dir_.file("runtime");
    printer_ = dir_.file("printer.out");
  }

  void TearDown() override {
    std::filesystem::remove_all(runtime_);
    EXPECT_TRUE(all_residents_ended()) << "a resident copy outlived its directory";
  }

  // Reaps the resident copies; true once none is left, within a few seconds.
  static bool all_residents_ended() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      pid_t ended = ::waitpid(-1, nullptr, WNOHANG);
      if (ended < 0 && errno == ECHILD) return true;
      if (ended > 0) continue;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  std::vector<std::string> settings() const {
    return {"ZENKO_RUNTIME_DIR=" + runtime_, "LPT1=" + printer_};
  }

  platform::testing::ProgramRun zenko(std::vector<std::string> arguments = {}) {
    return platform::testing::run_program(ZENKO_PROGRAM, arguments, dir_.path(), settings());
  }

  platform::testing::ProgramRun lpcopy(const std::string& input,
                                       std::vector<std::string> arguments = {}) {
    return platform::testing::run_program(LPCOPY_PROGRAM, arguments, dir_.path(), settings(),
                                          input);
  }

  // What reached the printer since the last call.
  std::string printed() {
    std::string all = read_file(printer_);
    std::string fresh = all.substr(std::min(seen_, all.size()));
    seen_ = all.size();
    return fresh;
  }

  bool filter_named_on() { return zenko({"--status"}).out == kStatusOn; }

  // The resident copy keeps its process id in the lock that it holds.
  pid_t resident_pid() const {
    std::string pid = read_file(std::filesystem::path(runtime_) / "resident.lock");
    return pid.empty() ? -1 : static_cast<pid_t>(std::stol(pid));
  }

  platform::testing::TempDir dir_;
  std::string runtime_;
  std::string printer_;
  std::size_t seen_ = 0;
};

TEST_F(ZenkoProgram, InstallSwitchOffAndOnKeepingTheFilterState) {
  auto installed = zenko();
  EXPECT_EQ(installed.exit_code, 0);
  EXPECT_EQ(installed.out, kInstallLines);
  EXPECT_EQ(installed.err, "");
  EXPECT_EQ(std::filesystem::status(runtime_).permissions(), std::filesystem::perms::owner_all);

  EXPECT_EQ(lpcopy("|U|a|B|b").exit_code, 0);
  EXPECT_EQ(printed(), "\033&dDa" + bold('b'));

  auto off = zenko({"anything"});
  EXPECT_EQ(off.exit_code, 0);
  EXPECT_EQ(off.out, kSwitchedOff);
  EXPECT_FALSE(filter_named_on());
  EXPECT_EQ(lpcopy("|I|c\002").exit_code, 0);
  EXPECT_EQ(printed(), "|I|c\002");

  auto on = zenko();
  EXPECT_EQ(on.exit_code, 0);
  EXPECT_EQ(on.out, kSwitchedOn);
  // Bold and underline were on before the switch and still are.
  EXPECT_EQ(lpcopy("d|U|").exit_code, 0);
  EXPECT_EQ(printed(), bold('d') + "\033&d@");
}

TEST_F(ZenkoProgram, HelpThenInstall) {
  auto run = zenko({"-?"});
  EXPECT_EQ(run.exit_code, 0);
  std::string help;
  for (std::string_view line : kHelpText) help += line;
  EXPECT_EQ(run.out, help + kInstallLines);
  EXPECT_TRUE(filter_named_on());
}

TEST_F(ZenkoProgram, PclSequencesAndRasterDataPass) {
  ASSERT_EQ(zenko().exit_code, 0);
  std::mt19937 random(7);
  std::string row = "\033*b74W";
  for (int i = 0; i < 74; ++i) row += static_cast<char>(random() & 0xFF);
  row[10] = '|';
  row[11] = '\033';
  row[12] = '\002';
  EXPECT_EQ(lpcopy("\033&a0r85m5L" + row + row).exit_code, 0);
  EXPECT_EQ(printed(), "\033&a0R\033&a85M\033&a5L" + row + row);
}

TEST_F(ZenkoProgram, EveryPrinterNumberPrintsOnLpt1) {
  ASSERT_EQ(zenko().exit_code, 0);
  std::string lpt2 = dir_.file("lpt2.out");
  auto run = platform::testing::run_program(
      LPCOPY_PROGRAM, {"-d", "LPT2"}, dir_.path(),
      {"ZENKO_RUNTIME_DIR=" + runtime_, "LPT1=" + printer_, "LPT2=" + lpt2}, "|U|x");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(printed(), "\033&dDx");
  EXPECT_EQ(read_file(lpt2), "");
}

TEST_F(ZenkoProgram, AResidentCopyThatDiedCountsAsARestart) {
  ASSERT_EQ(zenko().exit_code, 0);
  pid_t resident = resident_pid();
  ASSERT_GT(resident, 0);
  ASSERT_EQ(::kill(resident, SIGKILL), 0);
  ASSERT_EQ(::waitpid(resident, nullptr, 0), resident);

  EXPECT_EQ(lpcopy("|B|x").exit_code, 0);
  EXPECT_EQ(printed(), "|B|x");
  auto again = zenko();
  EXPECT_EQ(again.out, kInstallLines);
  EXPECT_EQ(lpcopy("|B|x").exit_code, 0);
  EXPECT_EQ(printed(), bold('x'));
}

TEST_F(ZenkoProgram, TheResidentCopyEndsWhenItsSocketIsRemoved) {
  ASSERT_EQ(zenko().exit_code, 0);
  pid_t resident = resident_pid();
  ASSERT_GT(resident, 0);
  std::filesystem::remove(std::filesystem::path(runtime_) / "resident.sock");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  pid_t ended = 0;
  while (ended == 0 && std::chrono::steady_clock::now() < deadline) {
    ended = ::waitpid(resident, nullptr, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(ended, resident);
  EXPECT_FALSE(filter_named_on());
  EXPECT_EQ(lpcopy("|B|").exit_code, 0);
  EXPECT_EQ(printed(), "|B|");
}

TEST_F(ZenkoProgram, NoDirectoryMeansNoResidentCopy) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> prepare;
  };
  const Case cases[] = {
      {"cannot be made", [](const std::string&) {}},
      {"open to others",
       [](const std::string& path) {
         std::filesystem::create_directory(path);
         ::chmod(path.c_str(), 0755);
       }},
      {"a planted link", [this](const std::string& path) {
         std::filesystem::create_directory(dir_.file("elsewhere"));
         ::chmod(dir_.file("elsewhere").c_str(), 0700);
         std::filesystem::create_directory_symlink(dir_.file("elsewhere"), path);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runtime_ = std::string(c.name) == "cannot be made" ? dir_.file("no/such/runtime")
                                                        : dir_.file(std::string("rt-") + c.name);
    c.prepare(runtime_);
    auto run = zenko();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, kNoMemory);
    EXPECT_EQ(lpcopy("|B|").exit_code, 0);
    EXPECT_EQ(printed(), "|B|");
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.file("elsewhere/resident.sock")));
}

TEST_F(ZenkoProgram, PrintingNeverFollowsAPlantedLink) {
  // A live filter in another directory, and a link to it where printing looks.
  std::string other = runtime_;
  ASSERT_EQ(zenko().exit_code, 0);
  runtime_ = dir_.file("plain");
  ASSERT_EQ(::mkdir(runtime_.c_str(), 0700), 0);
  for (const char* name : {"resident.sock", "resident.lock"}) {
    std::filesystem::create_symlink(std::filesystem::path(other) / name,
                                    std::filesystem::path(runtime_) / name);
  }
  EXPECT_EQ(lpcopy("|B|").exit_code, 0);
  EXPECT_EQ(printed(), "|B|");
  std::filesystem::remove_all(other);
}

TEST_F(ZenkoProgram, TwoupPositioningStringsThroughTheFilter) {
  std::string text;
  for (int line = 1; line <= 150; ++line) text += "line " + std::to_string(line) + "\n";
  write_file(dir_.file("listing.txt"), text);
  std::vector<std::string> env = settings();
  env.push_back("SOURCE_DATE_EPOCH=550747500");
  auto straight = platform::testing::run_program(TWOUP_PROGRAM, {"listing.txt"}, dir_.path(), env);
  ASSERT_EQ(straight.exit_code, 0);
  std::string expected = printed();
  ASSERT_NE(expected.find("\033&a0r85m5L"), std::string::npos);
  // Every positioning string leaves as three sequences, except the right page's: it follows
  // the last separator bar, so that bar's marker takes its ESC and the string passes whole.
  expected = std::regex_replace(expected, std::regex("([^|])\033&a0r([0-9]+)m([0-9]+)L"),
                                "$1\033&a0R\033&a$2M\033&a$3L");
  ASSERT_NE(expected.find("\033&a0R\033&a85M\033&a5L"), std::string::npos);
  ASSERT_NE(expected.find("\033&a0R\033&a90M\033&a88L"), std::string::npos);
  ASSERT_NE(expected.find("|\033&a0r171m91L"), std::string::npos);

  ASSERT_EQ(zenko().exit_code, 0);
  auto filtered = platform::testing::run_program(TWOUP_PROGRAM, {"listing.txt"}, dir_.path(), env);
  EXPECT_EQ(filtered.exit_code, 0);
  EXPECT_EQ(filtered.out, straight.out);
  EXPECT_EQ(printed(), expected);
}

// A long document whose answers run to megabytes and cross every chunk and frame boundary:
// through the resident copy, the printer gets exactly what the filter gives byte by byte.
TEST_F(ZenkoProgram, ALongDocumentLeavesAsTheFilterGivesIt) {
  std::mt19937 random(1986);
  const std::vector<std::string> pieces = {
      "|B|", "|U|", "|I|", "|d|", "|m|", "|l|", "|R|", "|V|", "|12|", "| ", "||", "|5B|",
      "\002", "\025", "\016", "\017", "\r\n", "\f", "\033&a0r85m5L\r", "\033(s1S", "\033E"};
  std::string input;
  while (input.size() < 600000) {
    auto pick = random() % 10;
    if (pick < 4) {
      input.append(random() % 200, static_cast<char>('a' + random() % 26));
    } else if (pick < 8) {
      input += pieces[random() % pieces.size()];
    } else if (pick == 8) {
      std::string row = "\033*b74W";
      for (int i = 0; i < 74; ++i) row += static_cast<char>(random() & 0xFF);
      input += row;
    } else if (random() % 40 == 0) {
      input += "|B|" + std::string(70000, 'x') + "|B|";  // one bold passage over 64 KiB
    }
  }

  FilterState state;
  reset_filter(state);
  PrinterOutput expected;
  for (unsigned char c : input) filter_char(state, c, expected);

  ASSERT_EQ(zenko().exit_code, 0);
  ASSERT_EQ(lpcopy(input).exit_code, 0);
  auto sent = expected.bytes();
  EXPECT_EQ(printed(), std::string(sent.begin(), sent.end()));
}

}  // namespace
}  // namespace printfilter
