#pragma once

#include <ctime>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "pclprinter/job_folder.h"
#include "pclprinter/job_report.h"

namespace pclprinter {

// The jobs being received or drawn, each with the file that holds its bytes, so that a stop
// that cannot wait for them keeps their bytes. A job's file is named under the lock only.
class ActiveJobs {
 public:
  struct Job {
    PartFile bytes;
    std::time_t when = 0;
    std::string safe_name;
    bool kept = false;  // by keep_all(): nothing is left to its connection
  };
  using Handle = std::list<Job>::iterator;

  Handle add(Job job);
  // Runs `give_name` on the job under the lock and forgets it; false, running nothing, when
  // keep_all() took the job first.
  template <class GiveName>
  bool finish(Handle job, GiveName give_name) {
    std::lock_guard lock(mutex_);
    bool ours = !job->kept;
    if (ours) give_name(*job);
    jobs_.erase(job);
    return ours;
  }
  // Keeps the bytes of every job not yet filed beside a note with `reason`; their reports.
  std::vector<JobReport> keep_all(const JobFolder& folder, const std::string& reason);

 private:
  std::mutex mutex_;
  std::list<Job> jobs_;
};

// Files `bytes` under its job's name as STEM.pcl beside STEM.txt, which says `reason`.
JobReport keep_bytes(const JobFolder& folder, PartFile& bytes, std::time_t when,
                     const std::string& safe_name, const std::string& reason);

}  // namespace pclprinter
