// pclrender: draws a PCL print job as a PDF or as PNG files, one page per sheet.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pclrender/command_line.h"
#include "pclrender/render_job.h"

int main(int argc, char** argv) {
  using namespace pclrender;
  CommandLine line = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  if (!line.ok) {
    std::fprintf(stderr, "pclrender: %s\n%s", line.error.c_str(), kUsage);
    return kExitUsage;
  }
  if (line.options.help) {
    std::fputs(kUsage, stdout);
    return kExitSuccess;
  }
  RenderResult result = render_job(line.options, STDIN_FILENO, STDOUT_FILENO);
  if (line.options.verbose) {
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
