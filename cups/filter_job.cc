#include "cups/filter_job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/file_descriptor_io.h"

namespace cups {
namespace {

constexpr std::size_t kFixedArguments = 5;

std::optional<long> copies_from(const std::string& text) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMaxCopies) return std::nullopt;
  return value;
}

// Copies standard input to a temporary file; the descriptor reads it.
platform::Result<int> spool_standard_input() {
  platform::Result<int> fd = job_temporary_file();
  if (!fd) return fd;
  unsigned char buffer[64 * 1024];
  for (;;) {
    ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      platform::Error error = platform::last_error("read", "standard input");
      ::close(*fd);
      return error;
    }
    if (got == 0) break;
    if (auto written = platform::write_all(*fd, std::span(buffer, static_cast<std::size_t>(got)),
                                           "the job's temporary file");
        !written) {
      ::close(*fd);
      return written.error();
    }
  }
  return fd;
}

}  // namespace

platform::Result<int> job_temporary_file() {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/laserkit-job-XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return platform::last_error("mkstemp", pattern);
  ::unlink(pattern.c_str());
  return fd;
}

platform::Result<std::unique_ptr<platform::InputStream>> read_temporary_file(
    int fd, platform::StreamMode mode) {
  // The stream opens the file by its descriptor's name and keeps a descriptor of its own.
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  auto input = platform::InputStream::open(path, mode);
  ::close(fd);
  return input;
}

ParsedJob parse_filter_arguments(std::span<const std::string> arguments) {
  if (arguments.size() < kFixedArguments || arguments.size() > kFixedArguments + 1) {
    return {std::nullopt, "needs job-id user title copies options [file]"};
  }
  std::optional<long> copies = copies_from(arguments[3]);
  if (!copies) {
    return {std::nullopt, "copies \"" + arguments[3] + "\" is not a count from 1 to " +
                              std::to_string(kMaxCopies)};
  }
  FilterJob job{arguments[0], arguments[1], arguments[2], *copies, arguments[4], std::nullopt};
  if (arguments.size() > kFixedArguments) job.file = arguments[kFixedArguments];
  return {std::move(job), ""};
}

platform::Result<std::unique_ptr<platform::InputStream>> open_job_input(const FilterJob& job,
                                                                        platform::StreamMode mode) {
  if (job.file) return platform::InputStream::open(*job.file, mode);
  // Read where it is when it is read once or can be read again (a file); a pipe that every copy
  // reads is spooled first.
  struct stat status {};
  if (job.copies == 1 || (::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode))) {
    auto direct = platform::InputStream::open("/proc/self/fd/0", mode);
    if (!direct)
      return platform::Error{"open", "standard input", direct.error().code, direct.error().detail};
    return direct;
  }
  platform::Result<int> spooled = spool_standard_input();
  if (!spooled) return spooled.error();
  auto input = read_temporary_file(*spooled, mode);
  if (!input)
    return platform::Error{"open", "standard input", input.error().code, input.error().detail};
  return input;
}

JobOptions job_options(const FilterJob& job, const char* ppd_path) {
  std::vector<Option> defaults;
  if (ppd_path && *ppd_path) {
    std::ifstream ppd(ppd_path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(ppd)), std::istreambuf_iterator<char>());
    defaults = ppd_defaults(text);
  }
  return JobOptions(parse_options(job.options), std::move(defaults));
}

std::string printable_title(std::string_view title) {
  if (title.empty()) return "untitled";
  std::string result(title);
  for (char& c : result) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return result;
}

}  // namespace cups
