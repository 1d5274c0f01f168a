#pragma once

// The one way the tests run a built program: in a directory, with extra environment settings,
// each standard stream chosen (a file, a pipe, a pseudo-terminal, /dev/full, a descriptor of the
// test, or closed), to its end or in the background.

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "testsupport/temp_dir.h"

extern char** environ;

namespace platform::testing {

struct ProgramRun {
  int exit_code = -1;  // -1 when the program did not end normally
  std::string out;
  std::string err;
  int signal = 0;  // the signal that ended the program, if one did
};

struct Launch {
  enum class Input { file, pipe, terminal, closed, descriptor };
  enum class Output { file, full, closed, descriptor, pipe };
  enum class Error { file, terminal, descriptor, pipe };
  Input input = Input::file;
  Output output = Output::file;
  Error error = Error::file;
  // Standard input's bytes: the file's, or what launch() writes into the pipe.
  std::string input_bytes = "";
  // When set, launch() sends SIGINT to the program (not to its children) this long after its
  // start.
  std::chrono::milliseconds interrupt_after{0};
  // The test's descriptors for Input, Output and Error::descriptor.
  int input_descriptor = -1;
  int output_descriptor = -1;
  int error_descriptor = -1;
  // A resource limit for the program, which then has nothing open but its standard descriptors.
  std::optional<std::pair<int, rlim_t>> limit = std::nullopt;
  // Started by root, the program runs as the user nobody, for whom file permissions count.
  bool unprivileged = false;
};

inline constexpr uid_t kNobody = 65534;

// A program running in the background. Environment settings are "NAME=VALUE", which replaces
// an inherited or earlier value, or a bare "NAME", which removes it.
class StartedProgram {
 public:
  StartedProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& directory, const std::vector<std::string>& settings,
                 const Launch& how)
      : how_(how) {
    start(program, arguments, directory, settings);
  }
  // Standard input through a pipe that write() feeds; standard error to `err` when given (such
  // as a pseudo-terminal), else to a file.
  StartedProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& directory, const std::vector<std::string>& settings,
                 int err = -1)
      : StartedProgram(program, arguments, directory, settings,
                       Launch{.input = Launch::Input::pipe,
                              .error = err >= 0 ? Launch::Error::descriptor : Launch::Error::file,
                              .error_descriptor = err}) {}
  ~StartedProgram() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      finish();
    }
    close_parent_ends();
  }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  pid_t pid() const { return pid_; }
  void signal(int number) const { ::kill(pid_, number); }
  // Feeds the standard input pipe.
  void write(std::string_view bytes) const {
    while (!bytes.empty()) {
      ssize_t put = ::write(input_, bytes.data(), bytes.size());
      if (put <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
  }
  // What it has written so far, where that goes to a file.
  std::string out() const { return read_file(io_.path() / "out"); }
  std::string err() const { return read_file(io_.path() / "err"); }
  // Waits for `text` on standard error; only a failing test sees the end of the wait.
  bool says(const std::string& text) const {
    using namespace std::chrono_literals;
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (err().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
  // True once it has ended; does not wait.
  bool ended() {
    if (!ended_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return ended_;
  }
  // Closes the standard input pipe: the program reads its end.
  void end_input() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  // Ends its input, takes what it writes on a terminal or pipe, and waits for it to end; gives
  // the wait status.
  int wait() {
    end_input();
    drain(terminal_, how_.error == Launch::Error::terminal ? &taken_err_ : nullptr);
    drain(out_pipe_, &taken_out_);
    drain(err_pipe_, &taken_err_);
    if (!ended_) ::waitpid(pid_, &status_, 0);
    ended_ = true;
    return status_;
  }
  int exit_code() {
    int status = wait();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ProgramRun finish() {
    int status = wait();
    ProgramRun run;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.out = taken(how_.output == Launch::Output::pipe, taken_out_, "out");
    bool err_taken = how_.error == Launch::Error::pipe || how_.error == Launch::Error::terminal;
    run.err = taken(err_taken, taken_err_, "err");
    return run;
  }

 private:
  // Everything the child needs is made before the fork: between fork and exec it only makes
  // system calls, since a thread of the test (a test printer's) may hold a lock at the fork.
  void start(const std::string& program, const std::vector<std::string>& arguments,
             const std::filesystem::path& directory, const std::vector<std::string>& settings) {
    std::vector<std::string> environment = environment_with(settings);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& setting : environment) envp.push_back(setting.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::string in_file = io_.file("in");
    std::string out_file = io_.file("out");
    std::string err_file = io_.file("err");
    write_file(in_file, how_.input == Launch::Input::file ? how_.input_bytes : "");

    int terminal_side = -1;
    if (how_.input == Launch::Input::terminal || how_.error == Launch::Error::terminal) {
      if (::openpty(&terminal_, &terminal_side, nullptr, nullptr, nullptr) != 0) return;
    }
    int input[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (how_.input == Launch::Input::pipe && ::pipe2(input, O_CLOEXEC) != 0) return;
    if (how_.output == Launch::Output::pipe && ::pipe2(out, O_CLOEXEC) != 0) return;
    if (how_.error == Launch::Error::pipe && ::pipe2(err, O_CLOEXEC) != 0) return;

    pid_ = ::fork();
    if (pid_ == 0) {
      int in_fd = -1;
      switch (how_.input) {
        case Launch::Input::file:
          in_fd = ::open(in_file.c_str(), O_RDONLY);
          break;
        case Launch::Input::pipe:
          in_fd = input[0];
          break;
        case Launch::Input::terminal:
          in_fd = terminal_side;
          break;
        case Launch::Input::descriptor:
          in_fd = how_.input_descriptor;
          break;
        case Launch::Input::closed:
          break;
      }
      int out_fd = -1;
      switch (how_.output) {
        case Launch::Output::file:
          out_fd = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
          break;
        case Launch::Output::full:
          out_fd = ::open("/dev/full", O_WRONLY);
          break;
        case Launch::Output::descriptor:
          out_fd = how_.output_descriptor;
          break;
        case Launch::Output::pipe:
          out_fd = out[1];
          break;
        case Launch::Output::closed:
          break;
      }
      int err_fd = -1;
      switch (how_.error) {
        case Launch::Error::file:
          err_fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
          break;
        case Launch::Error::terminal:
          err_fd = terminal_side;
          break;
        case Launch::Error::descriptor:
          err_fd = how_.error_descriptor;
          break;
        case Launch::Error::pipe:
          err_fd = err[1];
          break;
      }
      // Moved above the standard numbers first, so that no dup2 overwrites one still needed.
      int fds[3] = {in_fd, out_fd, err_fd};
      for (int& fd : fds) {
        if (fd >= 0) fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      }
      for (int target = 0; target < 3; ++target) {
        if (fds[target] >= 0) {
          ::dup2(fds[target], target);
        } else {
          ::close(target);
        }
      }
      if (terminal_ >= 0) ::close(terminal_);
      if (how_.limit) {
        ::close_range(3, ~0U, 0);
        rlimit value{how_.limit->second, how_.limit->second};
        ::setrlimit(how_.limit->first, &value);
      }
      if (how_.unprivileged && ::geteuid() == 0 &&
          (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
        ::_exit(126);
      }
      if (::chdir(directory.c_str()) != 0) ::_exit(126);
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    if (terminal_side >= 0) ::close(terminal_side);
    if (input[0] >= 0) ::close(input[0]);
    if (out[1] >= 0) ::close(out[1]);
    if (err[1] >= 0) ::close(err[1]);
    input_ = input[1];
    out_pipe_ = out[0];
    err_pipe_ = err[0];
  }

  // This environment with each setting in turn replacing or removing its name.
  static std::vector<std::string> environment_with(const std::vector<std::string>& settings) {
    auto name_of = [](std::string_view setting) { return setting.substr(0, setting.find('=')); };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    for (const std::string& setting : settings) {
      std::erase_if(environment,
                    [&](const std::string& entry) { return name_of(entry) == name_of(setting); });
      if (setting.find('=') != std::string::npos) environment.push_back(setting);
    }
    return environment;
  }

  // Reads `fd` to its end (a terminal: until its last holder closes it) and closes it.
  static void drain(int& fd, std::string* into) {
    if (fd < 0) return;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
      if (into) into->append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    fd = -1;
  }

  std::string taken(bool from_the_test, const std::string& bytes, const char* file) const {
    return from_the_test ? bytes : read_file(io_.path() / file);
  }

  void close_parent_ends() {
    for (int* fd : {&input_, &terminal_, &out_pipe_, &err_pipe_}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

  Launch how_;
  TempDir io_;
  pid_t pid_ = -1;
  int input_ = -1;
  int terminal_ = -1;
  int out_pipe_ = -1;
  int err_pipe_ = -1;
  std::string taken_out_;
  std::string taken_err_;
  int status_ = 0;
  bool ended_ = false;
};

// Runs `program` to its end as `how` says, and collects what it writes.
inline ProgramRun launch(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory,
                         const std::vector<std::string>& settings, const Launch& how) {
  StartedProgram started(program, arguments, directory, settings, how);
  if (how.input == Launch::Input::pipe) started.write(how.input_bytes);
  started.end_input();
  if (how.interrupt_after.count() > 0) {
    std::this_thread::sleep_for(how.interrupt_after);
    started.signal(SIGINT);
  }
  return started.finish();
}

// Runs `program` to its end with `input` as its standard input, and collects what it writes.
inline ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                              const std::filesystem::path& directory,
                              const std::vector<std::string>& settings = {},
                              const std::string& input = "") {
  return launch(program, arguments, directory, settings, Launch{.input_bytes = input});
}

}  // namespace platform::testing
