#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "cups/options.h"
#include "platform/input_stream.h"
#include "platform/owned_descriptor.h"
#include "platform/result.h"

namespace cups {

// A job as the scheduler hands it to a filter: job-id user title copies options [file].
struct FilterJob {
  std::string job_id;
  std::string user;
  std::string title;
  long copies = 1;
  std::string options;
  std::optional<std::string> file;  // none: the job comes on standard input
};

// The most copies a job may ask for (the scheduler's own limit is lower).
inline constexpr long kMaxCopies = 99999;

// The job from the arguments after the program's name, or a text that says what is wrong.
struct ParsedJob {
  std::optional<FilterJob> job;
  std::string problem;
};
ParsedJob parse_filter_arguments(std::span<const std::string> arguments);

// The job's input, read from its start: the file, or standard input; a pipe that more than one
// copy reads is first kept in a temporary file (under TMPDIR), which every copy reads again.
platform::Result<std::unique_ptr<platform::InputStream>> open_job_input(const FilterJob& job,
                                                                        platform::StreamMode mode);

// A file with no name, under TMPDIR, for a job's bytes while it prints: its descriptor.
platform::Result<platform::OwnedDescriptor> job_temporary_file();
// A stream that reads the temporary file `fd` from its start; `fd` itself is closed.
platform::Result<std::unique_ptr<platform::InputStream>> read_temporary_file(
    platform::OwnedDescriptor fd, platform::StreamMode mode);

// The job's options, with the queue's defaults from the PPD file that PPD names (when set).
JobOptions job_options(const FilterJob& job, const char* ppd_path);

// The title for a header or message: control bytes, which would reach the printer as
// commands, become "?"; an empty title is "untitled".
std::string printable_title(std::string_view title);
// The title as a message quotes it, whole ("untitled" when empty): Messages shows its control
// characters as escapes.
std::string message_title(std::string_view title);

}  // namespace cups
