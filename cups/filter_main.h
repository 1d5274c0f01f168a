#pragma once

#include <functional>
#include <string_view>

#include "cups/filter_job.h"
#include "cups/messages.h"
#include "cups/options.h"
#include "platform/output_stream.h"

namespace cups {

// Exit codes of the filters: the scheduler counts only 0 as converted.
inline constexpr int kFilterConverted = 0;
inline constexpr int kFilterFailed = 1;

// What a filter works on: the job, its options, and where its messages go.
struct FilterRun {
  const FilterJob& job;
  const JobOptions& options;
  Messages& messages;
};

// A filter's conversion: its printer bytes go to standard output; returns its exit code.
using FilterBody = std::function<int(const FilterRun& run)>;

// The whole filter program: reads the arguments and the queue's PPD defaults, runs `body`, and
// ends with its exit code. A bad command line gets a usage line and kFilterFailed.
int filter_main(int argc, char** argv, std::string_view name, const FilterBody& body);

// Ends the job's printer output: every byte must have reached standard output.
int finish_printer_output(platform::OutputStream& printer, Messages& messages, int status);

}  // namespace cups
