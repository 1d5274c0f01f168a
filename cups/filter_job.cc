/*
 * Turns the scheduler's arguments into a job, opens its bytes and gathers its options. A named
 * file is opened by path; standard input is read in place for a single copy or when it is a
 * regular file, and is otherwise copied to a temporary file first. That file has no name, so it
 * lasts only while a descriptor is open, and the descriptor is moved from one step to the next.
 */
#include "cups/filter_job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/owned_descriptor.h"
#include "platform/spooled_input.h"
#include "platform/temporary_file.h"

namespace cups {
namespace {

constexpr std::size_t kFixedArguments = 5;

std::optional<long> copies_from(const std::string& text) {
  // Six digits at most keep the sum below from overflowing: the largest is 999999. Leading zeros
  // count, so "000012" gives 12 but "0000012" is refused.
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
platform::Result<platform::OwnedDescriptor> spool_standard_input() {
  auto copy = job_temporary_file();
  if (!copy) return copy;
  if (auto spooled = platform::spool_standard_input(copy->get(), "the job's temporary file");
      !spooled) {
    return spooled.error();
  }
  return copy;
}

}  // namespace

// The name is removed as soon as the file exists, so the system frees the space when the last
// descriptor closes, even if the filter is killed.
platform::Result<platform::OwnedDescriptor> job_temporary_file() {
  auto file = platform::create_temporary_file("laserkit-job-");
  if (!file) return file.error();
  ::unlink(file->path.c_str());
  return std::move(file->fd);
}

platform::Result<std::unique_ptr<platform::InputStream>> read_temporary_file(
    platform::OwnedDescriptor fd, platform::StreamMode mode) {
  // The stream opens the file by its descriptor's name and keeps a descriptor of its own.
  std::string path = "/proc/self/fd/" + std::to_string(fd.get());
  // On Linux, opening this name gives a new file offset at 0, so reading starts at the first byte
  // although copying left fd at the end. fd closes only on return, after its name was used.
  return platform::InputStream::open(path, mode);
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
  // If fstat fails, the input is treated as a pipe and spooled.
  if (job.copies == 1 || (::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode))) {
    auto direct = platform::InputStream::open("/proc/self/fd/0", mode);
    if (!direct)
      return platform::Error{"open", "standard input", direct.error().code, direct.error().detail};
    return direct;
  }
  auto spooled = spool_standard_input();
  if (!spooled) return spooled.error();
  auto input = read_temporary_file(std::move(*spooled), mode);
  if (!input)
    return platform::Error{"open", "standard input", input.error().code, input.error().detail};
  return input;
}

JobOptions job_options(const FilterJob& job, const char* ppd_path) {
  std::vector<Option> defaults;
  // An unset or empty path leaves the defaults empty.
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
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would become
    // "?", which would spoil UTF-8 titles.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return result;
}

std::string message_title(std::string_view title) {
  return title.empty() ? "untitled" : std::string(title);
}

}  // namespace cups
