#pragma once

// Helpers for the tests of every folder: a scratch directory, an environment variable set for
// one scope, whole files as strings, and a run of a built program, to its end or in the
// background.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace platform::testing {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "laserkit-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // Writes `bytes` into the file `name` here; gives its path.
  std::string write(const std::string& name, std::span<const std::uint8_t> bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return file(name);
  }

 private:
  std::filesystem::path path_;
};

// Sets (or, with nullopt, removes) an environment variable until the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// In a forked child: runs `program` in `directory` with extra environment settings
// ("NAME=VALUE"); ends the child with 126 or 127 when it cannot.
[[noreturn]] inline void exec_program(const std::string& program,
                                      const std::vector<std::string>& arguments,
                                      const std::filesystem::path& directory,
                                      const std::vector<std::string>& settings) {
  if (::chdir(directory.c_str()) != 0) ::_exit(126);
  for (const std::string& setting : settings) ::putenv(const_cast<char*>(setting.c_str()));
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

struct ProgramRun {
  int exit_code = -1;  // -1 when the program did not end normally
  std::string out;
  std::string err;
};

// Runs a program in `directory` with extra environment settings ("NAME=VALUE") and `input` as
// its standard input, and collects what it writes.
inline ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                              const std::filesystem::path& directory,
                              const std::vector<std::string>& settings = {},
                              const std::string& input = "") {
  TempDir io;
  write_file(io.path() / "in", input);
  pid_t child = ::fork();
  if (child == 0) {
    int in = ::open((io.path() / "in").c_str(), O_RDONLY);
    int out = ::open((io.path() / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open((io.path() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    exec_program(program, arguments, directory, settings);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ProgramRun run;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = read_file(io.path() / "out");
  run.err = read_file(io.path() / "err");
  return run;
}

// A program running in the background with a pipe for its standard input, for tests that act
// while it runs: write part of the input, do something, write the rest, then finish().
class StartedProgram {
 public:
  // Standard error goes to `err` when given (such as a pseudo-terminal), else to a file.
  StartedProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& directory, const std::vector<std::string>& settings,
                 int err = -1) {
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      int out = ::open((io_.path() / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0) err = ::open((io_.path() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(input[0], 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::close(input[1]);
      exec_program(program, arguments, directory, settings);
    }
    ::close(input[0]);
    input_ = input[1];
  }
  ~StartedProgram() {
    if (pid_ > 0 && !finished_) {
      ::kill(pid_, SIGKILL);
      finish();
    }
  }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  pid_t pid() const { return pid_; }
  void write(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      ssize_t put = ::write(input_, bytes.data() + at, bytes.size() - at);
      if (put <= 0) return;
      at += static_cast<std::size_t>(put);
    }
  }
  // What it has written on standard error so far.
  std::string err() const { return read_file(io_.path() / "err"); }
  // Ends its input and waits for it to end.
  ProgramRun finish() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    finished_ = true;
    ProgramRun run;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = read_file(io_.path() / "out");
    run.err = read_file(io_.path() / "err");
    return run;
  }

 private:
  TempDir io_;
  pid_t pid_ = -1;
  int input_ = -1;
  bool finished_ = false;
};

}  // namespace platform::testing
