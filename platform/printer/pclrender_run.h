#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform {

// The pclrender program that renders: $LASERKIT_PCLRENDER, else the one beside the running
// program, else "pclrender" looked up on PATH.
std::string pclrender_program();

// Why a pclrender that exited with kCouldNotRun drew nothing: "PROGRAM could not be run (set
// LASERKIT_PCLRENDER)".
std::string pclrender_not_run(const std::string& program);

// One run of pclrender over a job.
struct PclrenderRun {
  std::vector<std::string> arguments;  // after the program's name
  int input = -1;                      // its standard input; -1 leaves it the program's own
  int output = -1;                     // its standard output; -1 sends it with its messages
  // How long it may take to go, once asked, when a signal ends the run; it is killed then.
  std::chrono::milliseconds grace{2000};
};

// The one way the pdf: and png: printers and the PDF filter start and stop pclrender: runs
// `program` as `run` says and waits for its end, handing what it says (its standard error, and
// its standard output unless `run.output` takes that) to `said` as it comes. It ends with the
// program that started it, however that ends. When a signal ends the run it is asked to end,
// killed after the grace, and waited for, before the interrupt actions registered earlier run
// (a job's lock, its folder); none is started once a signal is ending the run. Gives its wait
// status; fails, naming `name`, when it could not be started.
Result<int> run_pclrender(const std::string& program, const PclrenderRun& run,
                          const std::function<void(std::string_view)>& said,
                          const std::string& name);

}  // namespace platform
