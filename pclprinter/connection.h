#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "pclprinter/active_jobs.h"
#include "pclprinter/job_folder.h"
#include "pclprinter/job_report.h"
#include "pclprinter/stop_state.h"

namespace pclprinter {

struct ConnectionSettings {
  const JobFolder* folder = nullptr;
  std::string job_name;  // of jobs that PJL does not name
  std::chrono::milliseconds idle_timeout{std::chrono::seconds(300)};
  std::uint64_t max_job_bytes = 256u << 20;
};

// What the jobs of the whole run share.
struct Shared {
  StopState& stop;
  ActiveJobs& active;
  JobLog& log;
  std::atomic<long>& sheets_printed;
};

struct ConnectionEnd {
  int lost = 0;  // jobs that the folder did not take
};

// Serves one client: reads its jobs from `in_fd` until it hangs up, stalls past the idle
// timeout or a stop ends it, files each, and writes the answers to its PJL queries to `out_fd`
// (a socket, or a pipe or file that may go unread).
ConnectionEnd serve_connection(int in_fd, int out_fd, const ConnectionSettings& settings,
                               const Shared& shared);

}  // namespace pclprinter
