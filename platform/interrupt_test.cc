#include "platform/interrupt.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace platform {
namespace {

// Runs `body` in a child process and gives how it ended and what it wrote to the pipe.
struct ChildEnd {
  int status = 0;
  std::string written;
};

template <typename Body>
ChildEnd run_child(Body body) {
  int ends[2];
  EXPECT_EQ(::pipe(ends), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    body(ends[1]);
    ::_exit(0);
  }
  ::close(ends[1]);
  ChildEnd end;
  char buffer[64];
  ssize_t got;
  while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0) end.written.append(buffer, got);
  ::close(ends[0]);
  ::waitpid(child, &end.status, 0);
  return end;
}

TEST(Interrupt, ActionsRunNewestFirstThenTheRunEndsByTheSignal) {
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(number);
    ChildEnd end = run_child([number](int out) {
      InterruptAction first([out] { [[maybe_unused]] auto n = ::write(out, "1", 1); });
      InterruptAction second([out] { [[maybe_unused]] auto n = ::write(out, "2", 1); });
      ::kill(::getpid(), number);
      for (;;) ::pause();
    });
    ASSERT_TRUE(WIFSIGNALED(end.status));
    EXPECT_EQ(WTERMSIG(end.status), number);
    EXPECT_EQ(end.written, "21");
  }
}

// What a signal leaves its actions is counted from the moment it came, however late they run.
TEST(Interrupt, TheActionsKnowWhenTheSignalCame) {
  ChildEnd end = run_child([](int out) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point before = Clock::now();
    InterruptAction late([out, before] {
      const Clock::time_point came = interrupt_time();
      std::string said = came >= before && Clock::now() - came >= std::chrono::milliseconds(100)
                             ? "counted from the signal"
                             : "wrong moment";
      [[maybe_unused]] auto n = ::write(out, said.data(), said.size());
    });
    InterruptAction slow([] { ::usleep(100000); });
    ::kill(::getpid(), SIGTERM);
    for (;;) ::pause();
  });
  ASSERT_TRUE(WIFSIGNALED(end.status));
  EXPECT_EQ(end.written, "counted from the signal");
}

TEST(Interrupt, AnActionThatWentDoesNotRunAndTheSignalActsAsBefore) {
  ChildEnd end = run_child([](int out) {
    InterruptAction kept([out] { [[maybe_unused]] auto n = ::write(out, "kept", 4); });
    {
      InterruptAction gone([out] { [[maybe_unused]] auto n = ::write(out, "gone", 4); });
    }
    ::kill(::getpid(), SIGTERM);
    for (;;) ::pause();
  });
  ASSERT_TRUE(WIFSIGNALED(end.status));
  EXPECT_EQ(end.written, "kept");

  end = run_child([](int out) {
    {
      InterruptAction gone([out] { [[maybe_unused]] auto n = ::write(out, "gone", 4); });
    }
    ::kill(::getpid(), SIGINT);
    for (;;) ::pause();
  });
  ASSERT_TRUE(WIFSIGNALED(end.status));
  EXPECT_EQ(WTERMSIG(end.status), SIGINT);
  EXPECT_EQ(end.written, "");
}

// A run started with a signal ignored (under nohup, or SIGINT for a background job of a shell
// without job control) keeps it ignored while it prints, and a note leaves it so too.
TEST(Interrupt, ASignalIgnoredFromTheStartStaysIgnored) {
  for (bool noting : {false, true}) {
    SCOPED_TRACE(noting);
    ChildEnd end = run_child([noting](int out) {
      ::signal(SIGHUP, SIG_IGN);
      std::unique_ptr<SignalNote> note;
      std::unique_ptr<InterruptAction> action;
      if (noting) {
        note = std::make_unique<SignalNote>();
      } else {
        action = std::make_unique<InterruptAction>(
            [out] { [[maybe_unused]] auto n = ::write(out, "ran", 3); });
      }
      ::kill(::getpid(), SIGHUP);
      ::usleep(100000);
      std::string went_on = noted_signal() != 0 ? "noted" : "went on";
      [[maybe_unused]] auto n = ::write(out, went_on.data(), went_on.size());
    });
    ASSERT_TRUE(WIFEXITED(end.status)) << "ended by signal " << WTERMSIG(end.status);
    EXPECT_EQ(end.written, "went on");
  }
}

// A job that finishes its own work on a signal (its action waits for that) closes the printer
// meanwhile: the printer's holder goes while another's action runs, and must not wait for it.
TEST(Interrupt, AHolderGoesWhileAnotherHoldersActionRuns) {
  ChildEnd end = run_child([](int out) {
    std::atomic<bool> job_ending{false};
    std::atomic<bool> printer_closed{false};
    auto printer = std::make_unique<InterruptAction>(
        [out] { [[maybe_unused]] auto n = ::write(out, "printer", 7); });
    InterruptAction job([out, &job_ending, &printer_closed] {
      job_ending = true;
      for (int i = 0; i < 200 && !printer_closed; ++i) ::usleep(10000);
      std::string said = printer_closed ? "job done" : "job gave up";
      [[maybe_unused]] auto n = ::write(out, said.data(), said.size());
    });
    ::kill(::getpid(), SIGINT);
    while (!job_ending) ::usleep(1000);
    printer.reset();
    printer_closed = true;
    for (;;) ::pause();
  });
  ASSERT_TRUE(WIFSIGNALED(end.status));
  EXPECT_EQ(end.written, "job done");
}

// The program finishes (its job given up, say) while the actions still run: it ends by the
// signal all the same, not with its own exit status.
TEST(Interrupt, AProgramThatExitsMeanwhileEndsByTheSignal) {
  ChildEnd end = run_child([](int out) {
    InterruptAction slow([out] {
      ::usleep(200000);
      [[maybe_unused]] auto n = ::write(out, "ended", 5);
    });
    ::kill(::getpid(), SIGTERM);
    while (interrupt_signal() == 0) ::usleep(1000);
    std::exit(3);
  });
  ASSERT_TRUE(WIFSIGNALED(end.status)) << "exit status " << WEXITSTATUS(end.status);
  EXPECT_EQ(WTERMSIG(end.status), SIGTERM);
  EXPECT_EQ(end.written, "ended");
}

// The holder goes, and the program exits, right after the signal came and before the watching
// thread has looked: the signal handed back still ends the run, never the program's own status.
TEST(Interrupt, AProgramWhoseLastHolderWentAsTheSignalCameEndsByIt) {
  int exited = 0;
  for (int round = 0; round < 300; ++round) {
    ChildEnd end = run_child([](int) {
      auto holder = std::make_unique<InterruptAction>([] {});
      ::kill(::getpid(), SIGTERM);
      while (interrupt_signal() == 0) {
      }
      holder.reset();
      std::exit(3);
    });
    if (!WIFSIGNALED(end.status)) ++exited;
  }
  EXPECT_EQ(exited, 0) << "of 300 runs";
}

TEST(Interrupt, AForkedChildRunsOnlyItsOwnActions) {
  ChildEnd end = run_child([](int out) {
    InterruptAction parents([out] { [[maybe_unused]] auto n = ::write(out, "parent", 6); });
    pid_t child = ::fork();
    if (child == 0) {
      InterruptAction childs([out] { [[maybe_unused]] auto n = ::write(out, "child,", 6); });
      ::kill(::getpid(), SIGTERM);
      for (;;) ::pause();
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM) ::_exit(3);
    ::kill(::getpid(), SIGINT);
    for (;;) ::pause();
  });
  ASSERT_TRUE(WIFSIGNALED(end.status));
  EXPECT_EQ(WTERMSIG(end.status), SIGINT);
  EXPECT_EQ(end.written, "child,parent");
}

// A key wait blocks on its terminal and looks out for the signal itself: the signal cuts the
// wait short and is noted, and the run goes on. Once the note goes the signal acts as before.
TEST(Interrupt, ANotedSignalCutsAWaitShortAndEndsNoRun) {
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(number);
    ChildEnd end = run_child([number](int out) {
      int idle[2];
      if (::pipe(idle) != 0) ::_exit(3);
      {
        SignalNote note;
        const pthread_t waiter = ::pthread_self();
        // Sent again until the wait is cut short, as one may come before the wait starts; a
        // wait that is never cut short is given a byte in the end.
        std::atomic<bool> woke{false};
        std::thread signaller([waiter, number, &woke, wake = idle[1]] {
          for (int tries = 0; !woke.load(); ++tries) {
            ::usleep(20000);
            if (tries == 250) {
              [[maybe_unused]] auto n = ::write(wake, "x", 1);
            }
            ::pthread_kill(waiter, number);
          }
        });
        char byte;
        const bool cut_short = ::read(idle[0], &byte, 1) < 0 && errno == EINTR;
        woke.store(true);
        signaller.join();
        std::string said = std::string(cut_short ? "cut short" : "not cut short") + "," +
                           (noted_signal() == number ? "noted" : "not noted");
        [[maybe_unused]] auto n = ::write(out, said.data(), said.size());
      }
      ::kill(::getpid(), number);
      for (;;) ::pause();
    });
    ASSERT_TRUE(WIFSIGNALED(end.status));
    EXPECT_EQ(WTERMSIG(end.status), number);
    EXPECT_EQ(end.written, "cut short,noted");
  }
}

// The key wait's note is held throughout; the printer's action is registered only while the
// printer is written, and takes the signals over meanwhile.
TEST(Interrupt, AnActionTakesSignalsOverFromANoteWhileItIsThere) {
  ChildEnd end = run_child([](int out) {
    SignalNote note;
    {
      InterruptAction gone([out] { [[maybe_unused]] auto n = ::write(out, "gone,", 5); });
    }
    ::raise(SIGTERM);
    if (noted_signal() == SIGTERM) [[maybe_unused]]
      auto n = ::write(out, "noted,", 6);
    InterruptAction printer([out] { [[maybe_unused]] auto n = ::write(out, "printer", 7); });
    ::kill(::getpid(), SIGHUP);
    for (;;) ::pause();
  });
  ASSERT_TRUE(WIFSIGNALED(end.status));
  EXPECT_EQ(WTERMSIG(end.status), SIGHUP);
  EXPECT_EQ(end.written, "noted,printer");
}

}  // namespace
}  // namespace platform
