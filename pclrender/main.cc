// pclrender: draws a PCL print job as a PDF or as PNG files, one page per sheet.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pclrender/command_line.h"
#include "pclrender/render_job.h"

namespace {

// Writes text that the run is for (the usage, the version) on standard output, and checks it.
int show(const std::string& text) {
  using namespace pclrender;
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "pclrender: standard output: %s\n", std::strerror(errno));
    return kExitFailure;
  }
  return kExitSuccess;
}

int run(const pclrender::RenderOptions& options) {
  using namespace pclrender;
  RenderResult result = render_job(options, STDIN_FILENO, STDOUT_FILENO);
  if (options.verbose) {
    for (const auto& [what, times] : result.skipped) {
      std::fprintf(stderr, "pclrender: not drawn: %s: %ld\n", what.c_str(), times);
    }
    std::fprintf(stderr, "pclrender: %d sheets, %d drawn\n", result.sheets, result.drawn);
  }
  if (result.status != kExitSuccess) {
    std::fprintf(stderr, "pclrender: %s\n", result.error.c_str());
  } else if (result.drawn == 0) {
    std::fprintf(stderr, "pclrender: the job printed no sheet%s; nothing written\n",
                 result.sheets > 0 ? " in the range" : "");
  }
  return result.status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pclrender;
  CommandLine line = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  if (!line.ok) {
    std::fprintf(stderr, "pclrender: %s\n%s", line.error.c_str(), kUsage);
    return kExitUsage;
  }
  if (line.options.help) return show(kUsage);
  if (line.options.version)
    return show(std::string("pclrender (laserkit) ") + LASERKIT_VERSION + "\n");
  try {
    return run(line.options);
  } catch (const std::bad_alloc&) {
    std::fputs("pclrender: out of memory: the job needs more than this run may take\n", stderr);
    return kExitFailure;
  }
}
