/*
 * Runs small shell scripts as reported children and compares their wait status and what they say
 * with what was asked. The cases cover where standard output goes, the input, umask and
 * descriptors a child gets, and a stop that comes before the start or during the run.
 */
#include "platform/reported_child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/owned_descriptor.h"
#include "testsupport/test_support.h"

namespace platform {
namespace {

using testing::read_file;
using testing::TempDir;

struct ChildRun {
  Result<int> status;
  std::string said;
};

// A run without a stop gets a plain not_started error here; a test that passes a stop brings its
// own. The bytes are kept before `also` sees them.
ChildRun run_sh(const std::string& script, ReportedChild child,
                const std::function<void(std::string_view)>& also = {}) {
  child.arguments = {"-c", script};
  if (!child.stop) child.not_started = Error{"run", "sh", 0, "not started"};
  std::string said;
  Result<int> status = run_reported_child(
      "/bin/sh", child,
      [&](std::string_view bytes) {
        said.append(bytes);
        if (also) also(bytes);
      },
      "sh");
  return {std::move(status), std::move(said)};
}

TEST(ReportedChild, ItsStandardOutputGoesWithItsMessagesToADescriptorOrNowhere) {
  TempDir dir;
  OwnedDescriptor file(::open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(file);
  struct Case {
    const char* name;
    ChildOutput output_to;
    std::string said;
    std::string in_file;
  } cases[] = {
      {"with its messages", ChildOutput::with_messages, "out\nerr\n", ""},
      {"to a descriptor", ChildOutput::descriptor, "err\n", "out\n"},
      {"nowhere", ChildOutput::nowhere, "err\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the file but leaves its offset, which does not matter, as one case alone writes to
    // it.
    ASSERT_EQ(::ftruncate(file.get(), 0), 0);
    ChildRun run = run_sh("echo out; echo err >&2",
                          ReportedChild{.output_to = c.output_to, .output = file.get()});
    ASSERT_TRUE(run.status) << run.status.error().message();
    EXPECT_EQ(*run.status, 0);
    EXPECT_EQ(run.said, c.said);
    EXPECT_EQ(read_file(dir.path() / "out"), c.in_file);
  }
}

TEST(ReportedChild, RunsOnItsInputWithTheMaskAndDescriptorsAsked) {
  TempDir dir;
  std::string input = dir.file("in");
  testing::write_file(input, "job\n");
  OwnedDescriptor job(::open(input.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(job);
  // Inherited past the exec, as a caller's channel would be.
  OwnedDescriptor channel(::open("/dev/null", O_RDONLY));
  ASSERT_TRUE(channel);
  // $$ is the shell's own pid, so this looks whether the descriptor came through the exec.
  const std::string script = "cat; umask; [ -e /proc/$$/fd/" + std::to_string(channel.get()) +
                             " ] && echo kept || echo closed";
  struct Case {
    const char* name;
    std::optional<mode_t> file_mask;
    InheritedDescriptors inherited;
    std::string said;
  } cases[] = {
      {"the caller's", std::nullopt, InheritedDescriptors::kept, "job\n0077\nkept\n"},
      {"its own", 027, InheritedDescriptors::closed, "job\n0027\nclosed\n"},
  };
  // Set to a known value for the case that inherits it, which prints 0077.
  const mode_t callers = ::umask(077);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The child reads through the same offset, so the first case leaves it at the end of the file
    // and the second would read nothing.
    ASSERT_EQ(::lseek(job.get(), 0, SEEK_SET), 0);
    ChildRun run = run_sh(
        script,
        ReportedChild{.input = job.get(), .file_mask = c.file_mask, .inherited = c.inherited});
    ASSERT_TRUE(run.status) << run.status.error().message();
    EXPECT_EQ(run.said, c.said);
  }
  ::umask(callers);
}

TEST(ReportedChild, AStopThatIsStoppingStartsNone) {
  ChildStop stop(std::chrono::milliseconds(100));
  stop.stop();
  Error cancelled{"file", "sh", EINTR, "the job was cancelled"};
  ChildRun run = run_sh("echo ran >&2", ReportedChild{.stop = &stop, .not_started = cancelled});
  ASSERT_FALSE(run.status);
  EXPECT_EQ(run.status.error().call, "file");
  EXPECT_EQ(run.status.error().message(), "sh: the job was cancelled");
  // The script would have said "ran", so the silence shows that it never started.
  EXPECT_EQ(run.said, "");
}

// The caller's stop ends a child that runs: asked to end, and killed after the grace if it
// does not.
TEST(ReportedChild, TheCallersStopEndsTheChild) {
  // exec puts sleep in the shell's place, so the signal reaches it directly and no process is left
  // holding the pipe open. An ignored SIGTERM stays ignored across the exec, which leaves the
  // second case to SIGKILL after 100 ms.
  struct Case {
    const char* name;
    std::string script;
    int signal;
  } cases[] = {
      {"asked", "echo ready >&2; exec sleep 30", SIGTERM},
      {"killed", "trap '' TERM; echo ready >&2; exec sleep 30", SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildStop stop(std::chrono::milliseconds(100));
    bool stopped = false;
    ChildRun run = run_sh(c.script, ReportedChild{.stop = &stop, .not_started = Error{}},
                          [&](std::string_view) {
                            // The stop comes once, at the first bytes: by then the trap is set, as
                            // "ready" is said after it.
                            if (!std::exchange(stopped, true)) stop.stop();
                          });
    ASSERT_TRUE(run.status) << run.status.error().message();
    ASSERT_TRUE(WIFSIGNALED(*run.status));
    EXPECT_EQ(WTERMSIG(*run.status), c.signal);
    EXPECT_EQ(run.said, "ready\n");
  }
}

}  // namespace
}  // namespace platform
