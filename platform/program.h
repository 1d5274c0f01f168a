#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The standard streams a program's run reads and writes.
struct StandardStreams {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

// How standard error says that standard output did not take what the run wrote.
enum class OutputFailureWording {
  name_and_reason,       // "name: standard output: No space left on device"
  name_and_write_error,  // "name: standard output: write error"
  cant_write,            // "Can't write standard output: No space left on device"
  said_by_the_run,       // the run checks its own output and says it; nothing more here
};

// What sets one program apart from the others at its top level.
struct ProgramTraits {
  std::string_view name;
  // The exit status of a run that succeeded but whose standard output failed, or
  // kRunStatusKept where the status says only what the run did.
  int output_failed;
  OutputFailureWording wording;
  // The exit status when an error escapes the run; it is said as "name: what".
  int internal_error;
};

inline constexpr int kRunStatusKept = -1;

// A program's run: the words after the program name in, its exit status out.
using ProgramBody =
    std::function<int(const std::vector<std::string>& args, const StandardStreams& streams)>;

// The whole of a program's main: fills closed standard descriptors, runs `run` on the
// arguments and the standard streams, then flushes standard output and checks that it took
// everything.
int run_program(int argc, char** argv, const ProgramTraits& program, const ProgramBody& run);

}  // namespace platform
