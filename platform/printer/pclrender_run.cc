/*
 * Picks which pclrender to start, words the message for one that could not run, and turns a
 * PclrenderRun into the ReportedChild that run_reported_child starts and waits for.
 */
#include "platform/printer/pclrender_run.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/reported_child.h"

namespace platform {
namespace {

constexpr const char* kProgramVariable = "LASERKIT_PCLRENDER";
constexpr const char* kProgramName = "pclrender";

}  // namespace

std::string pclrender_program() {
  const char* set = std::getenv(kProgramVariable);
  // A variable set to nothing counts as unset; any other value is returned as it stands, with no
  // look at whether it can be run.
  if (set && *set) return set;
  // With an error_code, read_symlink reports a missing /proc here instead of throwing, and the
  // search falls through to the bare name.
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    std::filesystem::path beside = self.parent_path() / kProgramName;
    if (::access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  return kProgramName;
}

std::string pclrender_not_run(const std::string& program) {
  return program + " could not be run (set " + kProgramVariable + ")";
}

Result<int> run_pclrender(const std::string& program, const PclrenderRun& run,
                          const std::function<void(std::string_view)>& said,
                          const std::string& name) {
  ReportedChild pclrender{
      .arguments = run.arguments,
      .input = run.input,
      .output_to = run.output >= 0 ? ChildOutput::descriptor : ChildOutput::with_messages,
      .output = run.output,
      .grace = run.grace,
      .not_started = Error{"render", name, 0, "not drawn: the run was interrupted"}};
  return run_reported_child(program, pclrender, said, name);
}

}  // namespace platform
