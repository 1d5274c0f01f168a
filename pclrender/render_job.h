#pragma once

#include <map>
#include <string>

#include "pclrender/command_line.h"
#include "pclrender/exit_status.h"

namespace pclrender {

// PNG output costs far more a sheet than PDF does: a job past these is refused.
constexpr int kMaxPngCopies = 99;
constexpr int kMaxPngSheets = 1000;

struct RenderResult {
  ExitStatus status = kExitSuccess;
  std::string error;  // "NAME: reason" when the status is a failure
  int sheets = 0;     // sheets the job printed
  int drawn = 0;      // of them, drawn into the output
  int pictured = 0;   // of them, PDF pages drawn as one picture: too many marks for vectors
  std::map<std::string, long> skipped;
};

// Reads the job (the file it names, else `input_fd`) and writes its sheets as the options say.
// The output replaces what was there only when the whole job was drawn.
RenderResult render_job(const RenderOptions& options, int input_fd, int output_fd);

}  // namespace pclrender
