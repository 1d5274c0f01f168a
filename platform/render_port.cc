/*
 * Collects a print job in an unnamed temporary file and, when the port is closed, runs a separate
 * program that draws it as PDF or PNG. Opening checks the destination, takes hold of it and makes
 * the file; send appends to the file; close rewinds it, runs the program with it as standard input
 * and waits. The hold lasts until that run has ended, and a failed run shows up as the result of
 * close.
 */
#include "platform/render_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/destination_lock.h"
#include "platform/file_descriptor_io.h"
#include "platform/printer_waits.h"

namespace platform {
namespace {

constexpr const char* kProgramVariable = "LASERKIT_PCLRENDER";
constexpr const char* kProgramName = "pclrender";

class RenderPort : public PrinterPort {
 public:
  RenderPort(int printer, int fd, int held, std::string name, PrinterDestination where)
      : PrinterPort(printer),
        fd_(fd),
        held_(held),
        name_(std::move(name)),
        where_(std::move(where)) {}
  ~RenderPort() override {
    if (fd_ >= 0) ::close(fd_);
    if (held_ >= 0) ::close(held_);
  }

  Result<void> send(std::span<const unsigned char> bytes) override {
    return write_all(fd_, bytes, name_);
  }

  // The descriptor is taken out of fd_ first, so a second close does nothing and the destructor
  // does not close it again.
  Result<void> close() override {
    if (fd_ < 0) return {};
    int fd = fd_;
    fd_ = -1;
    Result<void> rendered = render(fd);
    ::close(fd);
    if (held_ >= 0) ::close(held_);  // the next job may draw now
    held_ = -1;
    return rendered;
  }

 private:
  Result<void> render(int job) {
    // The sends left the offset at the end, and the child shares it: without this it would read an
    // empty job.
    if (::lseek(job, 0, SEEK_SET) < 0) return last_error("lseek", name_);
    std::string program = pclrender_program();
    std::vector<std::string> arguments = {
        program, "-", "--format", where_.render_png ? "png" : "pdf", "-o", where_.render_output};
    std::vector<char*> argv;
    // These pointers lead into arguments, which must stay unchanged until the exec.
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = ::fork();
    if (child < 0) return last_error("fork", name_);
    if (child == 0) {
      ::dup2(job, STDIN_FILENO);
      if (program.find('/') != std::string::npos) {
        ::execv(program.c_str(), argv.data());
      } else {
        ::execvp(program.c_str(), argv.data());
      }
      ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) return last_error("waitpid", name_);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    // 127 is the status the child gives itself when exec returns, so it is told as a program that
    // could not be run.
    std::string detail =
        !WIFEXITED(status) ? program + " ended by signal " + std::to_string(WTERMSIG(status))
        : WEXITSTATUS(status) == 127
            ? program + " could not be run (set " + kProgramVariable + ")"
            : program + " exited with status " + std::to_string(WEXITSTATUS(status));
    return Error{"render", name_, 0, detail};
  }

  int fd_;
  int held_;  // locked for the whole job, -1 for standard output
  std::string name_;
  PrinterDestination where_;
};

// One job at a time on a destination, as on the other printers: the PDF itself (created when
// missing, emptied only by the render), or the directory that the PNG sheets go to, is held
// from the opening of the job to the end of its render.
Result<int> hold_render_destination(const PrinterDestination& where, const std::string& name) {
  if (!where.render_png && where.render_output == "-") return -1;
  int fd = -1;
  if (where.render_png) {
    // The sheets of "out/s-%d.png" go to "out"; a bare "s-%d.png" has an empty parent, which
    // stands for the current directory.
    std::filesystem::path dir = std::filesystem::path(where.render_output).parent_path();
    fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } else {
    fd = ::open(where.render_output.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  }
  if (fd < 0) return last_error("open", name);
  Result<void> held = hold_for_job(fd, name, printer_waits().notice);
  if (!held) {
    ::close(fd);
    return held.error();
  }
  return fd;
}

}  // namespace

// The first % must begin a %d and be the last %: "s-%d.png" passes, while "100%-%d.png" fails on
// the "%-" at its first one.
bool valid_png_pattern(const std::string& pattern) {
  std::size_t first = pattern.find('%');
  return first != std::string::npos && pattern.compare(first, 2, "%d") == 0 &&
         pattern.find('%', first + 1) == std::string::npos;
}

// The variable wins if it is not empty, then an executable beside the running one, and last the
// bare name, which render leaves to the PATH search.
std::string pclrender_program() {
  const char* set = std::getenv(kProgramVariable);
  if (set && *set) return set;
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    std::filesystem::path beside = self.parent_path() / kProgramName;
    if (::access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  return kProgramName;
}

Result<std::unique_ptr<PrinterPort>> open_render_port(int printer, const PrinterDestination& where,
                                                      const std::string& name) {
  if (where.render_output.empty()) return Error{"open", name, 0, "no file named after the colon"};
  if (where.render_png && !valid_png_pattern(where.render_output)) {
    return Error{"open", name, 0, "a PNG pattern holds exactly one %d and no other %"};
  }
  Result<int> held = hold_render_destination(where, name);
  if (!held) return held.error();
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/laserkit-job-XXXXXX";
  // mkostemp writes the chosen name over the Xs, so pattern then names the real file for the
  // unlink.
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    // Taken before the close, which could change errno.
    Error failure = last_error("mkstemp", pattern);
    if (*held >= 0) ::close(*held);
    return failure;
  }
  ::unlink(pattern.c_str());  // private: nobody else can open it, and it goes when closed
  return std::unique_ptr<PrinterPort>(new RenderPort(printer, fd, *held, name, where));
}

}  // namespace platform
