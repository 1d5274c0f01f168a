#include "platform/render_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/file_descriptor_io.h"

namespace platform {
namespace {

constexpr const char* kProgramVariable = "LASERKIT_PCLRENDER";
constexpr const char* kProgramName = "pclrender";

class RenderPort : public PrinterPort {
 public:
  RenderPort(int printer, int fd, std::string name, PrinterDestination where)
      : PrinterPort(printer), fd_(fd), name_(std::move(name)), where_(std::move(where)) {}
  ~RenderPort() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Result<void> send(std::span<const unsigned char> bytes) override {
    return write_all(fd_, bytes, name_);
  }

  Result<void> close() override {
    if (fd_ < 0) return {};
    int fd = fd_;
    fd_ = -1;
    Result<void> rendered = render(fd);
    ::close(fd);
    return rendered;
  }

 private:
  Result<void> render(int job) {
    if (::lseek(job, 0, SEEK_SET) < 0) return last_error("lseek", name_);
    std::string program = pclrender_program();
    std::vector<std::string> arguments = {
        program, "-", "--format", where_.render_png ? "png" : "pdf", "-o", where_.render_output};
    std::vector<char*> argv;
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
    std::string detail =
        !WIFEXITED(status) ? program + " ended by signal " + std::to_string(WTERMSIG(status))
        : WEXITSTATUS(status) == 127
            ? program + " could not be run (set " + kProgramVariable + ")"
            : program + " exited with status " + std::to_string(WEXITSTATUS(status));
    return Error{"render", name_, 0, detail};
  }

  int fd_;
  std::string name_;
  PrinterDestination where_;
};

}  // namespace

bool valid_png_pattern(const std::string& pattern) {
  std::size_t first = pattern.find('%');
  return first != std::string::npos && pattern.compare(first, 2, "%d") == 0 &&
         pattern.find('%', first + 1) == std::string::npos;
}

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
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/laserkit-job-XXXXXX";
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return last_error("mkstemp", pattern);
  ::unlink(pattern.c_str());  // private: nobody else can open it, and it goes when closed
  return std::unique_ptr<PrinterPort>(new RenderPort(printer, fd, name, where));
}

}  // namespace platform
