#pragma once

// For tests of the built command: a run with each standard stream chosen (a pipe, a file, a
// pseudo-terminal, /dev/full), collecting what it writes.

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/test_support.h"

namespace twoup::testing {

struct Launch {
  enum class Input { file, pipe, terminal, closed };
  enum class Output { file, full, closed };
  enum class Error { file, terminal };
  Input input = Input::file;
  Output output = Output::file;
  Error error = Error::file;
  std::string input_bytes = "";
  // When set, SIGINT goes to the program (not to its children) this long after its start.
  std::chrono::milliseconds interrupt_after{0};
  // Started by root, the program runs as the user nobody, for whom file permissions count.
  bool unprivileged = false;
};

inline constexpr uid_t kNobody = 65534;

struct Run : platform::testing::ProgramRun {
  int signal = 0;  // the signal that ended the program, if one did
};

// Runs `program` in `directory` with extra environment settings ("NAME=VALUE").
inline Run launch(const std::string& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& directory, const std::vector<std::string>& settings,
                  const Launch& how) {
  platform::testing::TempDir io;
  platform::testing::write_file(io.path() / "in", how.input_bytes);
  int terminal = -1;
  int terminal_side = -1;
  if (how.input == Launch::Input::terminal || how.error == Launch::Error::terminal) {
    if (::openpty(&terminal, &terminal_side, nullptr, nullptr, nullptr) != 0) return {};
  }
  int pipe_ends[2] = {-1, -1};
  if (how.input == Launch::Input::pipe && ::pipe(pipe_ends) != 0) return {};

  pid_t child = ::fork();
  if (child == 0) {
    int in = how.input == Launch::Input::file   ? ::open((io.path() / "in").c_str(), O_RDONLY)
             : how.input == Launch::Input::pipe ? pipe_ends[0]
                                                : terminal_side;
    int out = how.output == Launch::Output::full
                  ? ::open("/dev/full", O_WRONLY)
                  : ::open((io.path() / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = how.error == Launch::Error::terminal
                  ? terminal_side
                  : ::open((io.path() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    if (how.input == Launch::Input::closed) ::close(0);
    ::dup2(out, 1);
    if (how.output == Launch::Output::closed) ::close(1);
    ::dup2(err, 2);
    if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
    if (terminal >= 0) ::close(terminal);
    if (how.unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(126);
    }
    platform::testing::exec_program(program, arguments, directory, settings);
  }
  if (pipe_ends[0] >= 0) {
    ::close(pipe_ends[0]);
    std::string_view rest = how.input_bytes;
    while (!rest.empty()) {
      ssize_t wrote = ::write(pipe_ends[1], rest.data(), rest.size());
      if (wrote <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(wrote));
    }
    ::close(pipe_ends[1]);
  }
  Run run;
  if (how.interrupt_after.count() > 0) {
    ::usleep(static_cast<useconds_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(how.interrupt_after).count()));
    ::kill(child, SIGINT);
  }
  if (terminal >= 0) {
    // What the program writes on the terminal, until its last holder closes it.
    ::close(terminal_side);
    char buffer[4096];
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) {
      if (how.error == Launch::Error::terminal)
        run.err.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(terminal);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.out = platform::testing::read_file(io.path() / "out");
  if (how.error == Launch::Error::file) run.err = platform::testing::read_file(io.path() / "err");
  return run;
}

}  // namespace twoup::testing
