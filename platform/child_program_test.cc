/*
 * Runs real shells and commands to check how children are started, waited for, described and
 * stopped. The ChildProgram tests mostly go through one helper that gives back the raw wait
 * status. The ChildStop test plays the job's part on the main thread while a second thread calls
 * stop().
 */
#include "platform/child_program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace platform {
namespace {

// Gives the undecoded wait status, so callers test WIFEXITED before they read the exit status; -1
// stands for a failed start or wait.
int run(const std::string& program, std::vector<std::string> arguments, int could_not_run = 127) {
  ChildProgram child(program, std::move(arguments));
  Result<pid_t> started = child.start([] {}, "test", could_not_run);
  EXPECT_TRUE(started);
  if (!started) return -1;
  Result<int> status = wait_for_child(*started, "test");
  EXPECT_TRUE(status);
  return status ? *status : -1;
}

TEST(ChildProgram, RunsByPathOrOnPathWithItsArguments) {
  int by_path = run("/bin/sh", {"sh", "-c", "exit 3"});
  ASSERT_TRUE(WIFEXITED(by_path));
  EXPECT_EQ(WEXITSTATUS(by_path), 3);
  int on_path = run("sh", {"sh", "-c", "exit 4"});
  ASSERT_TRUE(WIFEXITED(on_path));
  EXPECT_EQ(WEXITSTATUS(on_path), 4);
}

TEST(ChildProgram, OneThatCannotRunEndsWithTheStatusGiven) {
  int missing = run("/no/such/program", {"program"});
  ASSERT_TRUE(WIFEXITED(missing));
  EXPECT_EQ(WEXITSTATUS(missing), kCouldNotRun);
  int chosen = run("no-such-program-on-path", {"program"}, 99);
  ASSERT_TRUE(WIFEXITED(chosen));
  EXPECT_EQ(WEXITSTATUS(chosen), 99);
}

TEST(ChildProgram, ThePreparationRunsInTheChildBeforeTheProgram) {
  ChildProgram child("/bin/sh", {"sh", "-c", "exit 0"});
  // The shell would exit with 0, so a 5 can come only from the preparation.
  Result<pid_t> started = child.start([] { ::_exit(5); }, "test");
  ASSERT_TRUE(started);
  Result<int> status = wait_for_child(*started, "test");
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 5);
}

TEST(ChildProgram, AWaitForNoChildNamesWhatWasWaitedFor) {
  // A process is not its own child, so waitpid fails at once instead of waiting.
  Result<int> status = wait_for_child(::getpid(), "the command");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().call, "waitpid");
  EXPECT_EQ(status.error().target, "the command");
}

TEST(ChildProgram, TheEndingSaysTheStatusOrTheSignal) {
  EXPECT_EQ(child_ending(run("/bin/sh", {"sh", "-c", "exit 2"}), "command"),
            "command exited with status 2");
  EXPECT_EQ(child_ending(run("/bin/sh", {"sh", "-c", "kill -TERM $$"}), "pclrender"),
            "pclrender ended by signal " + std::to_string(SIGTERM));
}

// A stop that comes while a child is being started waits for its pid, then ends it and waits
// for its end: what the child's job holds (its folder) must not go while it still runs.
TEST(ChildStop, AStopDuringTheStartEndsTheChildThatItStarts) {
  ChildStop stop(std::chrono::milliseconds(2000));
  // Marks a start as under way, which is what makes stop() wait below.
  ASSERT_TRUE(stop.may_start());
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    stop.stop();
    stopped = true;
  });
  // Gives the stopper time to reach its wait, well inside the grace of 2000 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(stopped) << "the stop went on before the child had a pid";
  ChildProgram sleeper("sleep", {"sleep", "30"});
  Result<pid_t> child = sleeper.start([] {}, "sleep");
  ASSERT_TRUE(child);
  // started() is false when the stop is already under way; the child then gets SIGTERM from here
  // as well.
  if (!stop.started(*child)) ::kill(*child, SIGTERM);
  stopper.join();
  siginfo_t info{};
  // WNOWAIT leaves the child to be reaped below; si_pid would be 0 if it still ran.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(*child), &info, WEXITED | WNOHANG | WNOWAIT), 0);
  EXPECT_EQ(info.si_pid, *child) << "the stop returned with the child still running";
  Result<int> status = wait_for_child(*child, "sleep");
  ASSERT_TRUE(status);
  // A sleep that ran its 30 seconds would exit normally instead.
  EXPECT_TRUE(WIFSIGNALED(*status));
}

}  // namespace
}  // namespace platform
