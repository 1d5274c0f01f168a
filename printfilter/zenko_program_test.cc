// ZENKO, and lpcopy through its filter, as built, on a machine of their own: a private runtime
// directory and LPT1 set to a file. Every resident copy started here is ended and reaped before a
// test ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lpcopy/lpcopy.h"
#include "printfilter/filter.h"
#include "printfilter/printer_output.h"
#include "printfilter/resident/client.h"
#include "printfilter/resident/messages.h"
#include "printfilter/zenko.h"
#include "testsupport/printer_file.h"
#include "testsupport/test_support.h"

namespace printfilter {
namespace {

using lpcopy::kLpcopyPrinterFailed;
using platform::testing::read_file;
using platform::testing::write_file;

// What the programs are given as their notice delay, and how long a test waits for a notice.
constexpr std::chrono::milliseconds kNoticeDelay{400};
constexpr std::chrono::milliseconds kNoticeShown = kNoticeDelay + std::chrono::milliseconds(700);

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

  void SetUp() override { runtime_ = dir_.file("runtime"); }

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
    return {"ZENKO_RUNTIME_DIR=" + runtime_, "LPT1=" + printer_.path(),
            "LASERKIT_NOTICE_DELAY=" + std::to_string(kNoticeDelay.count() / 1000.0)};
  }

  platform::testing::ProgramRun zenko(const std::vector<std::string>& arguments = {}) {
    return platform::testing::run_program(ZENKO_PROGRAM, arguments, dir_.path(), settings());
  }

  // A program under a resource limit, with nothing open but its standard descriptors, its
  // output through pipes, which no file-size limit touches.
  platform::testing::ProgramRun run_limited(const std::string& program, int resource, rlim_t limit,
                                            const std::string& input = "") {
    using Launch = platform::testing::Launch;
    return platform::testing::launch(program, {}, dir_.path(), settings(),
                                     Launch{.output = Launch::Output::pipe,
                                            .error = Launch::Error::pipe,
                                            .input_bytes = input,
                                            .limit = std::pair{resource, limit}});
  }

  platform::testing::ProgramRun lpcopy(const std::string& input,
                                       const std::vector<std::string>& arguments = {}) {
    return platform::testing::run_program(LPCOPY_PROGRAM, arguments, dir_.path(), settings(),
                                          input);
  }

  // What reached the printer since the last call.
  std::string printed() { return printer_.printed(); }

  // The first line of --status: whether the filter is installed and on.
  std::string status_line() {
    std::string out = zenko({"--status"}).out;
    return out.substr(0, out.find('\n') + 1);
  }
  bool filter_named_on() { return status_line() == kStatusOn; }

  // The resident copy keeps its process id in the lock that it holds.
  pid_t resident_pid() const {
    std::string pid = read_file(std::filesystem::path(runtime_) / "resident.lock");
    return pid.empty() ? -1 : static_cast<pid_t>(std::stol(pid));
  }

  platform::testing::StartedProgram start_lpcopy(const std::vector<std::string>& settings = {},
                                                 const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> all = this->settings();
    all.insert(all.end(), settings.begin(), settings.end());
    return platform::testing::StartedProgram(LPCOPY_PROGRAM, arguments, dir_.path(), all);
  }

  // The process that holds the filter's state, asked as a job asks for it: 0 when none does
  // (the state is given straight back), -1 when the resident copy cannot be asked.
  pid_t state_holder() const {
    using resident::Kind;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = runtime_ + "/resident.sock";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    resident::Connection link(fd, path, 0);
    if (!link.send(resident::encode({.kind = Kind::lend}))) return -1;
    auto frame = link.receive(5000);
    if (!frame || !*frame) return -1;
    std::optional<resident::Message> answer = resident::decode(**frame);
    if (!answer) return -1;
    if (answer->kind == Kind::waiting) return static_cast<pid_t>(answer->pid);
    if (answer->kind != Kind::state) return -1;
    if (!link.send(resident::encode({.kind = Kind::give_back, .state = answer->state}))) return -1;
    frame = link.receive(5000);
    return 0;
  }

  // Waits until `job` has borrowed the filter's state.
  bool wait_until_held_by(pid_t job) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      if (state_holder() == job) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Waits until the process has ended and reaps it.
  static bool ended(pid_t process) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(process, nullptr, WNOHANG) == process) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  platform::testing::TempDir dir_;
  std::string runtime_;
  platform::testing::PrinterFile printer_{dir_.file("printer.out")};
};

TEST_F(ZenkoProgram, InstallSwitchOffAndOnKeepingTheFilterState) {
  auto installed = zenko();
  EXPECT_EQ(installed.exit_code, 0);
  EXPECT_EQ(installed.out, kInstallLines);
  EXPECT_EQ(installed.err, "");
  EXPECT_EQ(std::filesystem::status(runtime_).permissions(), std::filesystem::perms::owner_all);

  EXPECT_EQ(lpcopy("|U|a|B|b").exit_code, 0);
  EXPECT_EQ(printed(), "\033&dDa" + bold('b'));

  auto off = zenko();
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

// A bar that forms no marker passes as it stands, and the ESC after it starts a sequence that the
// filter follows: the raster row after it passes untouched.
TEST_F(ZenkoProgram, ABarBeforeRasterDataLeavesTheRowUntouched) {
  ASSERT_EQ(zenko().exit_code, 0);
  const std::string row = "Total:|\033*b4W\002\174\025\034";
  EXPECT_EQ(lpcopy(row).exit_code, 0);
  EXPECT_EQ(printed(), row);
  // Nothing was left on: the next text prints plain.
  EXPECT_EQ(lpcopy("x").exit_code, 0);
  EXPECT_EQ(printed(), "x");
}

// While the filter is on, LPT2 and LPT3 print on LPT1, and their own destinations are never
// opened: one that cannot be opened fails nothing, and no file is made for one that is a file.
TEST_F(ZenkoProgram, EveryPrinterNumberPrintsOnLpt1) {
  ASSERT_EQ(zenko().exit_code, 0);
  for (const char* device : {"LPT2", "LPT3"}) {
    for (const std::string& destination :
         {dir_.file("printer2.out"), dir_.file("no-such-directory/printer2.out")}) {
      SCOPED_TRACE(std::string(device) + "=" + destination);
      auto run = platform::testing::run_program(
          LPCOPY_PROGRAM, {"-d", device}, dir_.path(),
          {"ZENKO_RUNTIME_DIR=" + runtime_, "LPT1=" + printer_.path(),
           std::string(device) + "=" + destination},
          "|U|x|U|");
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(printed(), "\033&dDx\033&d@");
      EXPECT_FALSE(std::filesystem::exists(destination));
    }
  }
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

// The second line of --status says where the copy was looked for, and which process it is.
TEST_F(ZenkoProgram, StatusNamesTheCopyAndItsDirectory) {
  EXPECT_EQ(zenko({"--status"}).out, std::string(kStatusNotInstalled) +
                                         "ZENKO: no resident copy runs in " + runtime_ + "\n");
  ASSERT_EQ(zenko().out, kInstallLines);
  const std::string where =
      "ZENKO: the resident copy is process " + std::to_string(resident_pid()) + ", in " + runtime_;
  EXPECT_EQ(zenko({"--status"}).out, std::string(kStatusOn) + where + "\n");
  ASSERT_EQ(zenko().out, kSwitchedOff);
  EXPECT_EQ(zenko({"--status"}).out, std::string(kStatusOff) + where + "\n");
}

// --stop ends the copy and takes its directory away, or says that none runs; either way the
// programs print straight after it and the next run installs afresh.
TEST_F(ZenkoProgram, StopEndsTheCopyAndRemovesItsDirectory) {
  struct Case {
    const char* name;
    bool installed;
    bool file_of_mine;  // a file of the user's own in the directory, which keeps it
  };
  const Case cases[] = {
      {"none installed", false, false},
      {"installed", true, false},
      {"a directory with a file of the user's", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string mine = runtime_ + "/notes";
    if (c.file_of_mine) {
      ASSERT_TRUE(std::filesystem::create_directory(runtime_));
      ::chmod(runtime_.c_str(), 0700);
      write_file(mine, "kept");
    }
    pid_t copy = -1;
    if (c.installed) {
      ASSERT_EQ(zenko().out, kInstallLines);
      copy = resident_pid();
    }
    auto run = zenko({"--stop"});
    EXPECT_EQ(run.exit_code, kZenkoOk);
    EXPECT_EQ(run.err, "");
    if (!c.installed) {
      EXPECT_EQ(run.out, "ZENKO: no resident copy runs in " + runtime_ + "; nothing to stop\n");
    } else {
      std::string said =
          "ZENKO: the resident copy (process " + std::to_string(copy) + ") has ended";
      EXPECT_EQ(run.out, said + (c.file_of_mine ? "; " + runtime_ + " stays: Directory not empty\n"
                                                : ", and " + runtime_ + " is removed\n"));
      EXPECT_TRUE(ended(copy));
    }
    EXPECT_EQ(std::filesystem::exists(runtime_), c.file_of_mine);
    if (c.file_of_mine) {
      EXPECT_EQ(read_file(mine), "kept");
      EXPECT_FALSE(std::filesystem::exists(runtime_ + "/resident.lock"));
    }
    EXPECT_EQ(lpcopy("|B|").exit_code, 0);
    EXPECT_EQ(printed(), "|B|");
    EXPECT_EQ(zenko().out, kInstallLines);
    std::filesystem::remove_all(runtime_);
    ASSERT_TRUE(all_residents_ended());
  }
  // A directory that is not safe to use is not touched, and the run fails.
  ASSERT_TRUE(std::filesystem::create_directory(runtime_));
  ::chmod(runtime_.c_str(), 0755);
  auto refused = zenko({"--stop"});
  EXPECT_EQ(refused.exit_code, kZenkoFailed);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "ZENKO: cannot use the runtime directory " + runtime_ +
                             ": open to other users (needs mode 0700)\n"
                             "ZENKO: cannot stop the resident copy: " +
                             runtime_ + ": a runtime directory that cannot be used\n");
  EXPECT_TRUE(std::filesystem::exists(runtime_));
}

// A copy that is stopped (kill -STOP) is waited for, and said; a run of ZENKO behind the stopping
// one installs afresh, in a new directory, once the old one is gone.
TEST_F(ZenkoProgram, StopWaitsForAStoppedCopyAndTheRunBehindInstallsAfresh) {
  ASSERT_EQ(zenko().out, kInstallLines);
  pid_t copy = resident_pid();
  ASSERT_EQ(::kill(copy, SIGSTOP), 0);
  platform::testing::StartedProgram stopping(ZENKO_PROGRAM, {"--stop"}, dir_.path(), settings());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  platform::testing::StartedProgram behind(ZENKO_PROGRAM, {}, dir_.path(), settings());
  std::this_thread::sleep_for(kNoticeShown);
  EXPECT_EQ(stopping.err(), "ZENKO: waiting for the resident print filter (process " +
                                std::to_string(copy) + "), which does not answer\n");
  ::kill(copy, SIGCONT);
  auto stopped = stopping.finish();
  EXPECT_EQ(stopped.exit_code, kZenkoOk);
  EXPECT_EQ(stopped.out, "ZENKO: the resident copy (process " + std::to_string(copy) +
                             ") has ended, and " + runtime_ + " is removed\n");
  auto installed = behind.finish();
  EXPECT_EQ(installed.exit_code, kZenkoOk);
  EXPECT_EQ(installed.out, kInstallLines);
  EXPECT_NE(resident_pid(), copy);
  EXPECT_EQ(lpcopy("|B|x").exit_code, 0);
  EXPECT_EQ(printed(), bold('x'));
}

// A resident copy that cannot start keeps the old message, says why on standard error and fails
// the run; nothing is installed, so printing goes straight.
TEST_F(ZenkoProgram, ACopyThatCannotStartSaysWhyAndFailsTheRun) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> prepare;
    bool no_room;  // run where no file can grow
    std::function<std::string(const std::string&)> reason;
  };
  auto directory = [](const std::string& why) {
    return [why](const std::string& path) {
      return "cannot use the runtime directory " + path + ": " + why;
    };
  };
  const Case cases[] = {
      {"cannot be made", [](const std::string&) {}, false, directory("No such file or directory")},
      {"open to others",
       [](const std::string& path) {
         std::filesystem::create_directory(path);
         ::chmod(path.c_str(), 0755);
       },
       false, directory("open to other users (needs mode 0700)")},
      {"a planted link",
       [this](const std::string& path) {
         std::filesystem::create_directory(dir_.file("elsewhere"));
         ::chmod(dir_.file("elsewhere").c_str(), 0700);
         std::filesystem::create_directory_symlink(dir_.file("elsewhere"), path);
       },
       false, directory("a symbolic link, not a directory")},
      {"a file", [](const std::string& path) { write_file(path, "not a directory"); }, false,
       directory("Not a directory")},
      // The copy records its process id in its lock: a disk that takes no more bytes.
      {"no room for a byte", [](const std::string&) {}, true,
       [](const std::string& path) {
         return "cannot start the resident copy: " + path + "/resident.lock: File too large";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runtime_ = std::string(c.name) == "cannot be made" ? dir_.file("no/such/runtime")
                                                       : dir_.file(std::string("rt-") + c.name);
    c.prepare(runtime_);
    auto run = c.no_room ? run_limited(ZENKO_PROGRAM, RLIMIT_FSIZE, 0) : zenko();
    EXPECT_EQ(run.exit_code, kZenkoFailed);
    EXPECT_EQ(run.out, kNoMemory);
    EXPECT_EQ(run.err, "ZENKO: " + c.reason(runtime_) + "\n");
    EXPECT_EQ(status_line(), kStatusNotInstalled);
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
  // Every positioning string leaves as three sequences, the right page's too, though it follows
  // the last separator bar: the bar passes as it stands and its ESC starts the string.
  expected = std::regex_replace(expected, std::regex("\033&a0r([0-9]+)m([0-9]+)L"),
                                "\033&a0R\033&a$1M\033&a$2L");
  ASSERT_NE(expected.find("\033&a0R\033&a85M\033&a5L"), std::string::npos);
  ASSERT_NE(expected.find("\033&a0R\033&a90M\033&a88L"), std::string::npos);
  ASSERT_NE(expected.find("|\033&a0R\033&a171M\033&a91L"), std::string::npos);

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
  const std::vector<std::string> pieces = {"|B|",
                                           "|U|",
                                           "|I|",
                                           "|d|",
                                           "|m|",
                                           "|l|",
                                           "|R|",
                                           "|V|",
                                           "|12|",
                                           "| ",
                                           "||",
                                           "|5B|",
                                           "\002",
                                           "\025",
                                           "\016",
                                           "\017",
                                           "\r\n",
                                           "\f",
                                           "\033&a0r85m5L\r",
                                           "\033(s1S",
                                           "\033E"};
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

// Bytes that the filter holds at the end of a job go to that job's printer, never to the start
// of the next job; two jobs at once take turns with the state, the second saying what it waits
// for, and the style that the first leaves on carries over.
TEST_F(ZenkoProgram, TwoJobsAtOnceTakeTurnsAndKeepTheirHeldBytes) {
  ASSERT_EQ(zenko().exit_code, 0);
  std::string first_printer = dir_.file("a.out");
  std::string second_printer = dir_.file("b.out");
  auto first = start_lpcopy({"LPT1=" + first_printer});
  first.write("|U|A|1");
  ASSERT_TRUE(wait_until_held_by(first.pid()));
  auto second = start_lpcopy({"LPT1=" + second_printer});
  second.write("2job B|U|");
  // Long enough for the second job to say what it waits for.
  std::this_thread::sleep_for(kNoticeShown);
  auto first_run = first.finish();
  auto second_run = second.finish();
  EXPECT_EQ(first_run.exit_code, 0);
  EXPECT_EQ(second_run.exit_code, 0);
  EXPECT_EQ(read_file(first_printer), "\033&dDA|1");
  EXPECT_EQ(read_file(second_printer), "2job B\033&d@");
  EXPECT_EQ(second_run.err, "lpcopy: waiting for the print filter, which process " +
                                std::to_string(first.pid()) + " is using\n");
}

// A job keeps filtering with the state in hand when the resident copy goes in the middle of it,
// and sends what the filter holds at its end.
TEST_F(ZenkoProgram, AJobOutlivesItsResidentCopy) {
  struct Case {
    const char* name;
    std::function<void(pid_t)> end_the_copy;
  };
  const Case cases[] = {
      {"killed", [](pid_t copy) { ::kill(copy, SIGKILL); }},
      {"its directory removed", [this](pid_t) { std::filesystem::remove_all(runtime_); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(runtime_);
    ASSERT_EQ(zenko().out, kInstallLines);
    pid_t copy = resident_pid();
    auto job = start_lpcopy();
    job.write("|B|x|");
    ASSERT_TRUE(wait_until_held_by(job.pid()));
    c.end_the_copy(copy);
    EXPECT_TRUE(ended(copy));
    job.write("B|y|1");
    auto run = job.finish();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(printed(), bold('x') + "y|1");
  }
}

// A stopped resident copy is waited for, never taken for a dead one: the job says what it waits
// for and prints filtered once the copy goes on; a signal ends the wait with nothing printed.
TEST_F(ZenkoProgram, AStoppedResidentCopyIsWaitedFor) {
  ASSERT_EQ(zenko().exit_code, 0);
  pid_t copy = resident_pid();
  ASSERT_EQ(::kill(copy, SIGSTOP), 0);

  auto ended_by_signal = start_lpcopy();
  ended_by_signal.write("|B|z");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(ended_by_signal.pid(), SIGTERM);
  EXPECT_EQ(ended_by_signal.finish().exit_code, -1);

  auto job = start_lpcopy();
  job.write("|B|x");
  std::this_thread::sleep_for(kNoticeShown);
  EXPECT_EQ(job.err(), "lpcopy: waiting for the resident print filter (process " +
                           std::to_string(copy) + "), which does not answer\n");
  // A run of ZENKO meanwhile would wait too; none installs a second copy.
  ::kill(copy, SIGCONT);
  auto run = job.finish();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(printed(), bold('x'));

  // A run of ZENKO waits for it too, and installs no second copy; a run behind that one waits
  // its turn, and says so too.
  ASSERT_EQ(::kill(copy, SIGSTOP), 0);
  platform::testing::StartedProgram switching(ZENKO_PROGRAM, {}, dir_.path(), settings());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  platform::testing::StartedProgram behind(ZENKO_PROGRAM, {}, dir_.path(), settings());
  std::this_thread::sleep_for(kNoticeShown);
  EXPECT_EQ(switching.err(), "ZENKO: waiting for the resident print filter (process " +
                                 std::to_string(copy) + "), which does not answer\n");
  EXPECT_EQ(behind.err(), "ZENKO: waiting for the run of ZENKO before this one (process " +
                              std::to_string(switching.pid()) + ") to finish\n");
  ::kill(copy, SIGCONT);
  EXPECT_EQ(switching.finish().out, kSwitchedOff);
  EXPECT_EQ(behind.finish().out, kSwitchedOn);
  EXPECT_EQ(resident_pid(), copy);
}

TEST_F(ZenkoProgram, ARelativeRuntimeDirectoryIsTakenFromTheCurrentDirectory) {
  runtime_ = dir_.file("relative");
  std::vector<std::string> env = {"ZENKO_RUNTIME_DIR=relative", "LPT1=" + printer_.path()};
  auto run = platform::testing::run_program(ZENKO_PROGRAM, {}, dir_.path(), env);
  EXPECT_EQ(run.out, kInstallLines);
  auto job = platform::testing::run_program(LPCOPY_PROGRAM, {}, dir_.path(), env, "|B|x");
  EXPECT_EQ(job.exit_code, 0);
  EXPECT_EQ(printed(), bold('x'));
  std::string absolute = (std::filesystem::canonical(dir_.path()) / "relative").string();
  EXPECT_EQ(platform::testing::run_program(ZENKO_PROGRAM, {"--status"}, dir_.path(), env).out,
            std::string(kStatusOn) + "ZENKO: the resident copy is process " +
                std::to_string(resident_pid()) + ", in " + absolute + "\n");
}

// What the filter sends goes to printer 0 through a port whose writes and close are checked
// like any other.
TEST_F(ZenkoProgram, AFailingFirstPrinterBehindTheFilterFailsTheJob) {
  ASSERT_EQ(zenko().exit_code, 0);
  std::string lpt2 = dir_.file("lpt2.out");
  auto run = platform::testing::run_program(
      LPCOPY_PROGRAM, {"-d", "LPT2"}, dir_.path(),
      {"ZENKO_RUNTIME_DIR=" + runtime_, "LPT1=|cat >/dev/null; exit 3", "LPT2=" + lpt2}, "|B|x");
  EXPECT_EQ(run.exit_code, kLpcopyPrinterFailed);
  EXPECT_NE(run.err.find("command exited with status 3"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(lpt2));
}

TEST_F(ZenkoProgram, HelpVersionAndStatusSwitchNothing) {
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
    std::string out_starts;
  };
  const Case cases[] = {
      {ZENKO_PROGRAM, {"--help"}, std::string(kZenkoUsage)},
      {ZENKO_PROGRAM, {"--version"}, "ZENKO (laserkit) 1."},
      {ZENKO_PROGRAM, {"--status"}, std::string(kStatusNotInstalled)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    auto run = platform::testing::run_program(c.program, c.arguments, dir_.path(), settings());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out.substr(0, c.out_starts.size()), c.out_starts);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(std::filesystem::exists(runtime_));
    EXPECT_EQ(printed(), "");
  }
  ASSERT_EQ(zenko().exit_code, 0);
  EXPECT_EQ(status_line(), kStatusOn);
  EXPECT_EQ(zenko({"--help"}).out, kZenkoUsage);
  EXPECT_EQ(status_line(), kStatusOn);
  EXPECT_EQ(zenko().out, kSwitchedOff);
  EXPECT_EQ(status_line(), kStatusOff);
}

// ZENKO's status stays 0, as it always was, and says so on standard error; lpcopy fails.
TEST_F(ZenkoProgram, StandardOutputThatCannotBeWrittenIsSaid) {
  struct Case {
    const char* program;
    const char* name;
    int exit_code;
  };
  for (const Case& c : {Case{ZENKO_PROGRAM, "ZENKO", 0}, Case{LPCOPY_PROGRAM, "lpcopy", 4}}) {
    SCOPED_TRACE(c.name);
    auto run = platform::testing::run_program(
        "/bin/sh", {"-c", std::string("exec \"") + c.program + "\" --help >/dev/full"}, dir_.path(),
        settings());
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, std::string(c.name) + ": standard output: write error\n");
  }
}

// lpcopy's "-" goes through the filter in its place among the files.
TEST_F(ZenkoProgram, LpcopyFiltersADashForStandardInputInItsPlace) {
  platform::testing::write_file(dir_.file("one"), "one ");
  platform::testing::write_file(dir_.file("two"), "|x|B|");
  ASSERT_EQ(zenko().exit_code, 0);
  EXPECT_EQ(lpcopy("|B", {dir_.file("one"), "-", dir_.file("two")}).exit_code, 0);
  EXPECT_EQ(printed(), "one " + bold('x'));
}

// Anything but the forms ZENKO takes is refused with the usage, and nothing is installed or
// switched: a mistyped option must not switch the filter off.
TEST_F(ZenkoProgram, AnArgumentZenkoDoesNotTakeIsRefused) {
  struct Case {
    std::vector<std::string> arguments;
    std::string said;
  };
  const Case cases[] = {
      {{"-h"}, "unknown argument '-h'"},
      {{"--stauts"}, "unknown argument '--stauts'"},
      {{"anything"}, "unknown argument 'anything'"},
      {{"-?", "more"}, "unexpected argument 'more'"},
      {{"--status", "-?"}, "unexpected argument '-?'"},
      {{"--stop", "now"}, "unexpected argument 'now'"},
  };
  for (bool installed : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.arguments.front() + (installed ? " (installed)" : ""));
      auto run = zenko(c.arguments);
      EXPECT_EQ(run.exit_code, kZenkoRefused);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "ZENKO: " + c.said + "\n" + std::string(kZenkoUsage));
      EXPECT_EQ(status_line(), installed ? kStatusOn : kStatusNotInstalled);
    }
    if (!installed) {
      ASSERT_EQ(zenko().out, kInstallLines);
    }
  }
}

// Started without standard input or output, ZENKO still installs: no file or socket of its own
// takes the number of a standard descriptor.
TEST_F(ZenkoProgram, ClosedStandardDescriptorsStillInstall) {
  struct Case {
    const char* closing;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"<&-", kInstallLines, ""},
      {">&-", "", "ZENKO: standard output: write error\n"},
      {"2>&-", kInstallLines, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closing);
    std::filesystem::remove_all(runtime_);
    ASSERT_TRUE(all_residents_ended());
    auto run = platform::testing::run_program(
        "/bin/sh", {"-c", std::string("exec \"$0\" ") + c.closing, ZENKO_PROGRAM}, dir_.path(),
        settings());
    EXPECT_EQ(run.exit_code, kZenkoOk);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(status_line(), kStatusOn);
    EXPECT_EQ(lpcopy("|U|x").exit_code, 0);
    EXPECT_EQ(printed(), "\033&dDx");
    EXPECT_EQ(zenko().out, kSwitchedOff);
  }
}

// A switching run killed at any moment leaves the filter on or off, never half switched, and the
// runs after it switch the same copy.
TEST_F(ZenkoProgram, ASwitchKilledAtAnyMomentIsDoneOrNotDone) {
  ASSERT_EQ(zenko().out, kInstallLines);
  pid_t copy = resident_pid();
  // A whole run's length, to spread the kills over.
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(zenko().out, kSwitchedOff);
  auto run_length = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  bool on = false;
  std::mt19937 random(17);
  std::uniform_int_distribution<long> moment(0, run_length.count() * 3 / 2);
  int killed = 0;
  for (int i = 0; i < 60; ++i) {
    platform::testing::StartedProgram run(ZENKO_PROGRAM, {}, dir_.path(), settings());
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(run.pid(), SIGKILL);
    auto ended = run.finish();
    killed += ended.exit_code == -1 ? 1 : 0;
    std::string status = status_line();
    SCOPED_TRACE("run " + std::to_string(i) + ", filter " + (on ? "on" : "off") + " before");
    ASSERT_TRUE(status == kStatusOn || status == kStatusOff) << status;
    bool now_on = status == kStatusOn;
    if (ended.exit_code == 0) {
      EXPECT_NE(now_on, on) << "a run that ended did not switch";
    }
    on = now_on;
  }
  EXPECT_GT(killed, 0);
  EXPECT_EQ(resident_pid(), copy);
  EXPECT_EQ(zenko().out, on ? kSwitchedOff : kSwitchedOn);
  EXPECT_EQ(lpcopy("|U|x").exit_code, 0);
  EXPECT_EQ(printed(), on ? "|U|x" : "\033&dDx");
}

// The resident copy with few descriptors serves the connections it has and takes the others as
// descriptors come free, without spinning on accept; it still ends when its directory goes.
TEST_F(ZenkoProgram, ACopyWithFewDescriptorsServesEveryJobInTurn) {
  ASSERT_EQ(run_limited(ZENKO_PROGRAM, RLIMIT_NOFILE, 12).out, kInstallLines);
  pid_t copy = resident_pid();
  write_file(dir_.file("job.txt"), "|3|x");
  constexpr int kJobs = 50;
  std::vector<std::unique_ptr<platform::testing::StartedProgram>> jobs;
  jobs.reserve(kJobs);
  for (int i = 0; i < kJobs; ++i) {
    jobs.push_back(std::make_unique<platform::testing::StartedProgram>(
        LPCOPY_PROGRAM, std::vector<std::string>{dir_.file("job.txt")}, dir_.path(),
        std::vector<std::string>{"ZENKO_RUNTIME_DIR=" + runtime_,
                                 "LPT1=" + dir_.file("job" + std::to_string(i) + ".out")}));
  }
  // Every job ends by itself, within a time that a copy which stopped serving would not keep.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<int> statuses(kJobs, -2);
  for (int left = kJobs; left > 0 && std::chrono::steady_clock::now() < deadline;) {
    for (int i = 0; i < kJobs; ++i) {
      int status = 0;
      if (statuses[i] != -2 || ::waitpid(jobs[i]->pid(), &status, WNOHANG) != jobs[i]->pid()) {
        continue;
      }
      statuses[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      --left;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (int i = 0; i < kJobs; ++i) {
    SCOPED_TRACE("job " + std::to_string(i));
    EXPECT_EQ(statuses[i], 0);
    EXPECT_EQ(read_file(dir_.file("job" + std::to_string(i) + ".out")), "\033(3Xx");
  }
  // Its processor time: a copy that spins on accept uses a second of it in a second.
  std::string stat = read_file("/proc/" + std::to_string(copy) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::stol(field);
  }
  EXPECT_LT(ticks, ::sysconf(_SC_CLK_TCK) / 2) << "the copy used " << ticks << " ticks";
  std::filesystem::remove_all(runtime_);
  EXPECT_TRUE(ended(copy));
}

// A job for which the filter is on but cannot be reached fails with a message; it never prints
// its markers unfiltered as a success.
TEST_F(ZenkoProgram, AJobWithoutDescriptorsForTheFilterFails) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' own checks need descriptors of their own, and fail the program without them.
  GTEST_SKIP() << "descriptor limits under the sanitizers";
#endif
  ASSERT_EQ(zenko().out, kInstallLines);
  int failed = 0;
  for (int limit = 4; limit <= 10; ++limit) {
    SCOPED_TRACE("ulimit -n " + std::to_string(limit));
    auto run = run_limited(LPCOPY_PROGRAM, RLIMIT_NOFILE, static_cast<rlim_t>(limit), "|3|x");
    std::string sent = printed();
    if (run.exit_code == 0) {
      EXPECT_EQ(sent, "\033(3Xx");
      EXPECT_EQ(run.err, "");
    } else {
      ++failed;
      EXPECT_EQ(run.exit_code, kLpcopyPrinterFailed);
      EXPECT_NE(run.err.find("lpcopy: "), std::string::npos) << run.err;
      EXPECT_EQ(sent.find("|3|"), std::string::npos) << sent;
    }
  }
  EXPECT_GT(failed, 0);
}

// Killed while a job waits its turn: the job that holds the state goes on with it; the one that
// waits cannot know that state and fails.
TEST_F(ZenkoProgram, AJobWaitingOnACopyThatIsKilledFails) {
  ASSERT_EQ(zenko().out, kInstallLines);
  pid_t copy = resident_pid();
  std::string first_printer = dir_.file("a.out");
  std::string second_printer = dir_.file("b.out");
  auto first = start_lpcopy({"LPT1=" + first_printer});
  first.write("|3|A");
  ASSERT_TRUE(wait_until_held_by(first.pid()));
  auto second = start_lpcopy({"LPT1=" + second_printer});
  second.write("|4|B");
  // Queued: it says so once the notice delay has passed.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (second.err().find("waiting for the print filter") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(second.err().find("waiting for the print filter"), std::string::npos);
  ASSERT_EQ(::kill(copy, SIGKILL), 0);
  EXPECT_TRUE(ended(copy));
  auto second_run = second.finish();
  EXPECT_EQ(second_run.exit_code, kLpcopyPrinterFailed);
  EXPECT_NE(second_run.err.find("the print filter cannot be reached"), std::string::npos)
      << second_run.err;
  EXPECT_EQ(read_file(second_printer), "");
  auto first_run = first.finish();
  EXPECT_EQ(first_run.exit_code, 0);
  EXPECT_EQ(read_file(first_printer), "\033(3XA");
}

}  // namespace
}  // namespace printfilter
