// pclrender: draws a PCL print job as a PDF or as PNG files, one page per sheet.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "pclrender/cairo_renderer.h"
#include "pclrender/command_line.h"
#include "pclrender/render_job.h"
#include "platform/program.h"

namespace {

// The returned status is the one render_job() gave; nothing printed here changes it. Messages go
// to stderr because render_job() is handed the descriptor of standard output, and text mixed in
// there would spoil a drawing.
int run(const pclrender::RenderOptions& options) {
  using namespace pclrender;
  RenderResult result = render_job(options, STDIN_FILENO, STDOUT_FILENO);
  if (options.verbose) {
    for (const auto& [what, times] : result.skipped) {
      std::fprintf(stderr, "pclrender: not drawn: %s: %ld\n", what.c_str(), times);
    }
    if (result.pictured > 0) {
      std::fprintf(stderr,
                   "pclrender: %d sheets drawn as 1-bit pictures at %g dpi: more marks than a "
                   "PDF page holds as text and rules\n",
                   result.pictured, CairoRenderer::kPictureDpi);
    }
    std::fprintf(stderr, "pclrender: %d sheets, %d drawn\n", result.sheets, result.drawn);
  }
  if (result.status != kExitSuccess) {
    std::fprintf(stderr, "pclrender: %s\n", result.error.c_str());
  } else if (result.drawn == 0) {
    // A job that draws nothing still returns success. With 3 sheets counted and none drawn the
    // message adds "in the range"; with no sheets at all those words are left out.
    std::fprintf(stderr, "pclrender: the job printed no sheet%s; nothing written\n",
                 result.sheets > 0 ? " in the range" : "");
  }
  return result.status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pclrender;
  // The lambda's return type is deduced, so its returns must agree: run() gives an int, and the
  // exit constants are cast to match.
  return platform::run_program(
      argc, argv,
      {"pclrender", kExitFailure, platform::OutputFailureWording::name_and_reason, kExitFailure},
      [](const std::vector<std::string>& arguments, const platform::StandardStreams& streams) {
        platform::Result<RenderOptions> line = parse_command_line(arguments);
        if (!line) {
          streams.err << "pclrender: " << line.error().reason() << '\n' << kUsage;
          return static_cast<int>(kExitUsage);
        }
        // Help is looked at before version, so a command line that asks for both gets the usage
        // text.
        if (line->help) {
          streams.out << kUsage;
          return static_cast<int>(kExitSuccess);
        }
        if (line->version) {
          streams.out << "pclrender (laserkit) " << LASERKIT_VERSION << "\n";
          return static_cast<int>(kExitSuccess);
        }
        // All of run() is inside the try, so its locals are already released when the message is
        // written.
        try {
          return run(*line);
        } catch (const std::bad_alloc&) {
          streams.err << "pclrender: out of memory: the job needs more than this run may take\n";
          return static_cast<int>(kExitFailure);
        }
      });
}
