#include "platform/told_wait.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/interrupt.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kNotice{50};
constexpr std::chrono::milliseconds kStep{5};
constexpr const char* kTold = "told: waiting for the printer\n";

void write_text(int fd, const std::string& text) {
  [[maybe_unused]] ssize_t wrote = ::write(fd, text.data(), text.size());
}

// A wait in a child process for what never comes, as a program that holds a printer (an
// interrupt action registered) or none waits. It writes what it tells, and how its wait ended,
// then ends the way a program's run does, through exit.
class WaitingChild {
 public:
  explicit WaitingChild(bool holds_printer) {
    int ends[2];
    if (::pipe(ends) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ends[0]);
      wait_forever(ends[1], holds_printer);
    }
    ::close(ends[1]);
    from_ = ends[0];
  }
  ~WaitingChild() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (from_ >= 0) ::close(from_);
  }
  WaitingChild(const WaitingChild&) = delete;
  WaitingChild& operator=(const WaitingChild&) = delete;

  pid_t pid() const { return pid_; }

  // What the child wrote, once it holds `text` or after `limit`, whichever comes first.
  std::string read_until(const std::string& text, std::chrono::milliseconds limit) {
    auto give_up_at = std::chrono::steady_clock::now() + limit;
    while (written_.find(text) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          give_up_at - std::chrono::steady_clock::now());
      if (left <= 0ms || !read_some(static_cast<int>(left.count()))) break;
    }
    return written_;
  }

  // Everything it wrote, and its wait status, once it has ended.
  std::string finish(int& status) {
    while (read_some(10'000)) {
    }
    ::waitpid(std::exchange(pid_, -1), &status, 0);
    return written_;
  }

 private:
  [[noreturn]] static void wait_forever(int out, bool holds_printer) {
    // As a program started with the signals at their defaults, whatever the test's own are.
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(number, SIG_DFL);
    // The printer's holder finishes its job on a signal: its action waits, bounded, for the
    // wait to give up.
    static std::atomic<bool> given_up{false};
    std::optional<InterruptAction> printer;
    if (holds_printer) {
      printer.emplace([] {
        for (int i = 0; i < 200 && !given_up; ++i) std::this_thread::sleep_for(10ms);
      });
    }
    ToldWait wait(
        "LPT1",
        [out](std::string_view what) { write_text(out, "told: " + std::string(what) + "\n"); },
        kNotice);
    for (;;) {
      wait.tell("waiting for the printer");
      if (Result<void> paused = wait.pause(kStep); !paused) {
        write_text(out, "ended: " + paused.error().message() + "\n");
        given_up = true;
        std::exit(0);
      }
    }
  }

  bool read_some(int milliseconds) {
    pollfd ready{from_, POLLIN, 0};
    if (::poll(&ready, 1, milliseconds) <= 0) return false;
    char buffer[256];
    ssize_t got = ::read(from_, buffer, sizeof buffer);
    if (got <= 0) return false;
    written_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int from_ = -1;
  std::string written_;
};

// Each signal ends the wait the same way: told once after the delay, then, for a program that
// holds a printer, the wait's error at its next pause and the run ended by the signal all the
// same; for one that holds nothing, and for SIGPIPE, which no holder catches, by the signal at
// once.
TEST(ToldWait, TellsOnceAfterTheDelayAndEndsTheSameWayOnEverySignal) {
  struct Case {
    const char* name;
    int signal;
    bool holds_printer;
    const char* ended;  // what the wait says as it ends; empty when the signal ends it first
  };
  const Case cases[] = {
      {"SIGINT, holding a printer", SIGINT, true, "ended: LPT1: interrupted by signal 2\n"},
      {"SIGTERM, holding a printer", SIGTERM, true, "ended: LPT1: interrupted by signal 15\n"},
      {"SIGHUP, holding a printer", SIGHUP, true, "ended: LPT1: interrupted by signal 1\n"},
      {"SIGPIPE, holding a printer", SIGPIPE, true, ""},
      {"SIGINT, holding nothing", SIGINT, false, ""},
      {"SIGTERM, holding nothing", SIGTERM, false, ""},
      {"SIGHUP, holding nothing", SIGHUP, false, ""},
      {"SIGPIPE, holding nothing", SIGPIPE, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaitingChild child(c.holds_printer);
    ASSERT_GT(child.pid(), 0);
    ASSERT_EQ(child.read_until(kTold, 10s), kTold);
    // Many pauses and delays later, still told once.
    EXPECT_EQ(child.read_until("never", 300ms), kTold);
    ASSERT_EQ(::kill(child.pid(), c.signal), 0);
    int status = 0;
    EXPECT_EQ(child.finish(status), std::string(kTold) + c.ended);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.signal);
  }
}

TEST(ToldWait, NothingIsToldBeforeTheDelay) {
  std::vector<std::string> told;
  ToldWait wait(
      "LPT1", [&told](std::string_view what) { told.emplace_back(what); }, 1h);
  EXPECT_FALSE(wait.delay_over());
  wait.tell("waiting for the printer");
  EXPECT_TRUE(wait.pause(kStep));
  EXPECT_TRUE(told.empty());
}

// A wait whose reason changes (another process holds what it waits for now) says the new one,
// once; the same reason again is not said again.
TEST(ToldWait, TellsAgainOnlyWhenWhatIsWaitedForChanges) {
  std::vector<std::string> told;
  ToldWait wait(
      "LPT1", [&told](std::string_view what) { told.emplace_back(what); }, 0ms);
  EXPECT_TRUE(wait.delay_over());
  for (const char* what : {"process 1", "process 1", "process 2", "process 2", "process 1"}) {
    wait.tell(what);
  }
  EXPECT_EQ(told, (std::vector<std::string>{"process 1", "process 2", "process 1"}));
}

// A printer that stalls again is the same wait once more: its delay counted from each stall,
// and told once for the job, however often it stalls.
TEST(ToldWait, AWaitBegunAgainCountsItsDelayAfreshAndTellsNothingTwice) {
  std::vector<std::string> told;
  ToldWait wait(
      "LPT1", [&told](std::string_view what) { told.emplace_back(what); }, 500ms);
  std::this_thread::sleep_for(550ms);
  ASSERT_TRUE(wait.until_notice());
  EXPECT_EQ(*wait.until_notice(), 0ms);
  wait.begin_again();
  ASSERT_TRUE(wait.until_notice());
  EXPECT_GT(*wait.until_notice(), 0ms);
  EXPECT_FALSE(wait.delay_over());

  ToldWait stall(
      "LPT1", [&told](std::string_view what) { told.emplace_back(what); }, 0ms);
  stall.tell("the printer has taken nothing");
  EXPECT_FALSE(stall.until_notice()) << "nothing is due once told";
  stall.begin_again();
  stall.tell("the printer has taken nothing");
  EXPECT_EQ(told, std::vector<std::string>{"the printer has taken nothing"});
}

}  // namespace
}  // namespace platform
