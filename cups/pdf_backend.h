#pragma once

#include <string>

#include "cups/filter_job.h"
#include "cups/messages.h"

namespace cups {

// Exit codes of a backend, as the scheduler reads them.
inline constexpr int kBackendOk = 0;
// The job did not reach the printer; the queue's printer-error-policy says what comes next.
inline constexpr int kBackendFailed = 1;
// The queue cannot print any job until the administrator acts: it stops, and the job waits.
inline constexpr int kBackendStop = 4;
// This job cannot be printed, now or on a retry: it ends, and the queue goes on.
inline constexpr int kBackendCancel = 5;

// What the backend works on: the job as the scheduler gives it (the same words as a filter's),
// its device URI, the pclprinter program that files it, and where its messages go.
struct FilingRun {
  const FilterJob& job;
  std::string device_uri;
  std::string pclprinter;
  Messages& messages;
};

// Files the job in the URI's folder through `pclprinter --inetd --into FOLDER --job-name
// TITLE`, the job's bytes on its standard input: the job file, made as many times as its copies
// (the scheduler gives the backend a file only when no filter made the copies), or standard
// input. Each filed PDF is told as INFO:, and the sheets of them all go to the page log as
// "PAGE: total N". A folder that is not there or cannot be written stops the queue; a job that
// could not be drawn, kept as its bytes, is cancelled with an ERROR: that says where they are.
// Gives the backend's exit code.
int file_job(const FilingRun& run);

// The line that the backend writes, run with no arguments, for lpinfo -v: the default folder.
std::string pdf_backend_device_line();

}  // namespace cups
