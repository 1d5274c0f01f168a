/*
 * Draws one print job into a PDF or PNG sheets and reports the outcome as a single result. Each
 * block of input is checked for its language, then parsed; the parser drives the interpreter,
 * whose sheets pass through the page selection, and for PNG through the limits, to the renderer.
 * The output is refused, if need be, before reading starts. Once reading has begun, the renderer
 * is finished only when no error was met, and abandoned otherwise.
 */
#include "pclrender/render_job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "pclrender/cairo_renderer.h"
#include "pclrender/interpreter.h"
#include "pclrender/job_language.h"
#include "pclrender/pcl_parser.h"
#include "platform/owned_descriptor.h"
#include "platform/result.h"

namespace pclrender {
namespace {

constexpr std::size_t kReadBytes = 64 * 1024;

// Hands on only the sheets that the range selects.
class SelectedSheets : public PageSink {
 public:
  SelectedSheets(PageSink& next, const PageRange& range) : next_(next), range_(range) {}
  bool emit(const Page& page) override {
    // True lets the job go on: a sheet left out is no failure. If the range holds sheets 2 and 3
    // of five, two are counted here and passed on.
    if (!range_.contains(page.number)) return true;
    // Counted before the next sink answers, so a sheet that it refuses is in the count too.
    ++drawn_;
    return next_.emit(page);
  }
  int drawn() const { return drawn_; }

 private:
  PageSink& next_;
  // Held by reference, like the sink: both must outlive this object.
  const PageRange& range_;
  int drawn_ = 0;
};

// Refuses a PNG drawing past its limits, at the first sheet that goes past them.
class PngLimits : public PageSink {
 public:
  explicit PngLimits(PageSink& next) : next_(next) {}
  bool emit(const Page& page) override {
    if (page.copies > kMaxPngCopies) {
      error_ = "the job asks for " + std::to_string(page.copies) +
               " copies of a sheet, and PNG output makes at most " + std::to_string(kMaxPngCopies) +
               "; draw it as a PDF";
      return false;
    }
    // Behind the page selection, this counts selected sheets only, and a sheet once whatever its
    // copies: the 1000th passes, the 1001st is refused.
    if (++sheets_ > kMaxPngSheets) {
      error_ = "the job prints more than " + std::to_string(kMaxPngSheets) +
               " sheets, the most that PNG output makes; choose some with --pages, or draw a PDF";
      return false;
    }
    return next_.emit(page);
  }
  const std::string& error() const { return error_; }

 private:
  PageSink& next_;
  int sheets_ = 0;
  std::string error_;
};

// Whether `path` is a terminal; a named one is opened to see, without becoming ours.
bool names_terminal(const std::string& path) {
  struct stat there {};
  // Only a character device goes on to be opened, so a pipe or a plain file is left untouched; a
  // name that does not exist is no terminal.
  if (::stat(path.c_str(), &there) != 0 || !S_ISCHR(there.st_mode)) return false;
  platform::OwnedDescriptor fd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  return fd && ::isatty(fd.get()) == 1;
}

class Job {
 public:
  Job(const RenderOptions& options, int input_fd, int output_fd)
      : options_(options), input_fd_(input_fd), output_fd_(output_fd) {
    // The name that starts error messages: the job's file, else the name given for the input, else
    // a fixed text.
    job_name_ = !options.job.empty()         ? options.job
                : options.input_name.empty() ? "standard input"
                                             : options.input_name;
  }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  RenderResult run();

 private:
  // Keeps the counts already stored in result_, so a failure after the reading loop still reports
  // them.
  RenderResult failure(std::string error) {
    result_.status = kExitFailure;
    result_.error = std::move(error);
    return result_;
  }
  platform::Result<void> usable_output(const CairoRenderer& renderer) const;

  // Not copied: the options must outlive the job.
  const RenderOptions& options_;
  int input_fd_;
  int output_fd_;
  int fd_ = -1;                       // the job's bytes: input_fd_, or opened_
  platform::OwnedDescriptor opened_;  // the job's file, when it names one
  std::string job_name_;
  RenderResult result_;
};

// The output refused before a byte is read: a terminal, or the job itself.
platform::Result<void> Job::usable_output(const CairoRenderer& renderer) const {
  bool to_standard_output = options_.kind == OutputKind::pdf && options_.output == "-";
  std::string output = to_standard_output ? std::string("standard output") : options_.output;
  if (to_standard_output ? ::isatty(output_fd_) == 1 : names_terminal(options_.output)) {
    return platform::Error{
        {}, output, 0, "is a terminal, where a drawing is unreadable; name a file with -o"};
  }
  if (options_.kind == OutputKind::pdf) {
    struct stat job {};
    struct stat out {};
    // A named output is compared by the renderer, which needs keep_apart_from() called first.
    // Standard output has no name, so the two descriptors are compared by device and inode, and
    // only for a regular file: one device serving as both input and output is not refused.
    bool same = to_standard_output ? ::fstat(fd_, &job) == 0 && ::fstat(output_fd_, &out) == 0 &&
                                         S_ISREG(job.st_mode) && job.st_dev == out.st_dev &&
                                         job.st_ino == out.st_ino
                                   : renderer.names_job(options_.output);
    if (same) {
      return platform::Error{{}, output, 0, "is the job being drawn; name another output with -o"};
    }
  }
  return {};
}

RenderResult Job::run() {
  fd_ = input_fd_;
  if (!options_.job.empty()) {
    opened_.reset(::open(options_.job.c_str(), O_RDONLY | O_CLOEXEC));
    if (!opened_) return failure(job_name_ + ": " + std::strerror(errno));
    fd_ = opened_.get();
  }
  CairoRenderer renderer = options_.kind == OutputKind::png
                               ? CairoRenderer::png(options_.output, options_.dpi)
                           : options_.output == "-" ? CairoRenderer::pdf("", output_fd_)
                                                    : CairoRenderer::pdf(options_.output);
  // Must come before usable_output(), which asks the renderer about this identity.
  struct stat job {};
  if (::fstat(fd_, &job) == 0 && S_ISREG(job.st_mode)) {
    renderer.keep_apart_from(job.st_dev, job.st_ino);
  }
  if (platform::Result<void> usable = usable_output(renderer); !usable) {
    return failure(usable.error().message());
  }

  // The chain is built from the output end backwards, since each object refers to the one before
  // it. For a PDF the limits are bypassed and their error stays empty.
  PngLimits limits(renderer);
  PageSink& drawing = options_.kind == OutputKind::png ? static_cast<PageSink&>(limits) : renderer;
  SelectedSheets selected(drawing, options_.pages);
  Interpreter interpreter(selected, options_.paper);
  PclParser parser(interpreter);
  JobLanguage language;
  std::vector<unsigned char> buffer(kReadBytes);
  std::string error;
  while (!interpreter.failed()) {
    ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got < 0) {
      // A signal arrived before any byte was read: nothing is lost by reading again.
      if (errno == EINTR) continue;
      error = job_name_ + ": " + std::strerror(errno);
      break;
    }
    if (got == 0) break;
    std::span<const unsigned char> bytes(buffer.data(), static_cast<std::size_t>(got));
    // Asked before the parser gets the block, so a refused block is never parsed, though sheets
    // from earlier blocks may already be drawn.
    if (!language.feed(bytes)) {
      error = job_name_ + ": " + language.what() + ", not PCL 5; pclrender draws PCL 5 only";
      break;
    }
    parser.feed(bytes);
  }
  // After a read error or a refused language the input did not truly end, so the last sheet is not
  // completed.
  if (error.empty()) {
    parser.finish();
    interpreter.end_job();
  }
  // Taken before the errors are sorted out, so that failures carry the counts too.
  result_.sheets = interpreter.sheets();
  result_.drawn = selected.drawn();
  result_.pictured = renderer.pages_pictured();
  result_.skipped = interpreter.skipped_counts();
  // Looked at after end_job(), which can fail as well. The limits' reason comes first, then the
  // renderer's, then a general one.
  if (error.empty() && interpreter.failed()) {
    error = !limits.error().empty()     ? limits.error()
            : !renderer.error().empty() ? renderer.error()
                                        : options_.output + ": not written";
  }
  if (!error.empty()) {
    renderer.abandon();
    return failure(error);
  }
  // Finishing can still fail, and then the job fails although every sheet was drawn.
  if (!renderer.finish()) return failure(renderer.error());
  return result_;
}

}  // namespace

RenderResult render_job(const RenderOptions& options, int input_fd, int output_fd) {
  // Only running out of memory becomes a result here; another exception would pass to the caller.
  try {
    Job job(options, input_fd, output_fd);
    return job.run();
  } catch (const std::bad_alloc&) {
    // Everything drawn so far is gone with the job, its temporary files too.
    RenderResult result;
    result.status = kExitFailure;
    result.error = "out of memory: the job needs more than this run may take";
    return result;
  }
}

}  // namespace pclrender
