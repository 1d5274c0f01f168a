#include "pclrender/render_job.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "pclrender/cairo_renderer.h"
#include "pclrender/interpreter.h"
#include "pclrender/pcl_parser.h"

namespace pclrender {
namespace {

constexpr std::size_t kReadBytes = 64 * 1024;

// Hands on only the sheets that the range selects.
class SelectedSheets : public PageSink {
 public:
  SelectedSheets(PageSink& next, const PageRange& range) : next_(next), range_(range) {}
  bool emit(const Page& page) override {
    if (!range_.contains(page.number)) return true;
    ++drawn_;
    return next_.emit(page);
  }
  int drawn() const { return drawn_; }

 private:
  PageSink& next_;
  const PageRange& range_;
  int drawn_ = 0;
};

}  // namespace

RenderResult render_job(const RenderOptions& options, int input_fd, int output_fd) {
  RenderResult result;
  std::string job_name = options.job.empty() ? "standard input" : options.job;
  int fd = input_fd;
  if (!options.job.empty()) {
    fd = ::open(options.job.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      result.status = kExitFailure;
      result.error = job_name + ": " + std::strerror(errno);
      return result;
    }
  }
  CairoRenderer renderer = options.kind == OutputKind::png
                               ? CairoRenderer::png(options.output, options.dpi)
                           : options.output == "-" ? CairoRenderer::pdf("", output_fd)
                                                   : CairoRenderer::pdf(options.output);
  SelectedSheets selected(renderer, options.pages);
  Interpreter interpreter(selected, options.paper);
  PclParser parser(interpreter);
  std::vector<unsigned char> buffer(kReadBytes);
  while (!interpreter.failed()) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      result.status = kExitFailure;
      result.error = job_name + ": " + std::strerror(errno);
      break;
    }
    if (got == 0) break;
    parser.feed(std::span(buffer.data(), static_cast<std::size_t>(got)));
  }
  if (fd != input_fd) ::close(fd);
  parser.finish();
  interpreter.end_job();
  bool finished = renderer.finish();
  result.sheets = interpreter.sheets();
  result.drawn = selected.drawn();
  result.skipped = interpreter.skipped_counts();
  if (result.status == kExitSuccess && (!finished || interpreter.failed())) {
    result.status = kExitFailure;
    result.error = renderer.error().empty() ? options.output + ": not written" : renderer.error();
  }
  return result;
}

}  // namespace pclrender
