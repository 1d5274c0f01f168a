#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_program.h"
#include "platform/result.h"

namespace platform {

// Where a reported child's standard output goes.
enum class ChildOutput {
  with_messages,  // read with its standard error, as what it says
  descriptor,     // to ReportedChild::output
  nowhere,        // to /dev/null
};

// Whether a reported child keeps the descriptors past 2 that it inherits.
enum class InheritedDescriptors { kept, closed };

// One run of a helper program whose messages are read as they come.
struct ReportedChild {
  std::vector<std::string> arguments{};  // after the program's name
  int input = -1;                        // its standard input; -1 leaves it the caller's own
  ChildOutput output_to = ChildOutput::with_messages;
  int output = -1;                    // with ChildOutput::descriptor
  std::optional<mode_t> file_mask{};  // the umask it runs with; else the caller's
  InheritedDescriptors inherited = InheritedDescriptors::kept;
  // What ends it early: the caller's (a job's cancel), or, when null, one of the run's own that
  // a signal ending the run stops, asking it to end and killing it after `grace`, before the
  // interrupt actions registered earlier run.
  ChildStop* stop = nullptr;
  std::chrono::milliseconds grace{2000};
  // The failure given when the stop lets no child start (a signal or a cancel came first).
  Error not_started{};
};

// Runs `program` as `child` says and waits for its end, handing what it says (its standard
// error, and its standard output with ChildOutput::with_messages) to `said` as it comes. It ends
// with the program that started it, however that ends. Once the stop is stopping, none is
// started and the run fails with `child.not_started`. Gives its wait status; fails, naming `name`,
// when it could not be started.
Result<int> run_reported_child(const std::string& program, const ReportedChild& child,
                               const std::function<void(std::string_view)>& said,
                               const std::string& name);

}  // namespace platform
