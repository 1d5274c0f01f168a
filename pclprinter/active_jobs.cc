/*
 * Saves the raw bytes of print jobs that end undrawn, with a note of the reason, and tracks the
 * jobs in progress so that a stop can save them together.
 */
#include "pclprinter/active_jobs.h"

namespace pclprinter {

JobReport keep_bytes(const JobFolder& folder, PartFile& bytes, std::time_t when,
                     const std::string& safe_name, const std::string& reason) {
  JobReport report;
  platform::Result<std::string> stem = folder.file(bytes, when, safe_name, ".pcl");
  if (!stem) {
    report.kind = JobReport::Kind::lost;
    report.reason = reason + "; and its bytes could not be kept: " + stem.error().message();
    return report;
  }
  report.kind = JobReport::Kind::kept;
  report.path = folder.shown(*stem + ".pcl");
  report.reason = reason;
  // A missing note does not lose the job: the report stays kept and only its reason grows.
  if (platform::Result<void> note = folder.write_note(*stem, reason); !note) {
    report.reason += " (no note beside it: " + note.error().message() + ")";
  }
  return report;
}

ActiveJobs::Handle ActiveJobs::add(Job job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  return std::prev(jobs_.end());
}

std::vector<JobReport> ActiveJobs::keep_all(const JobFolder& folder, const std::string& reason) {
  std::lock_guard lock(mutex_);
  std::vector<JobReport> reports;
  for (Job& job : jobs_) {
    if (job.kept) continue;
    // Marked rather than erased, so the connection's handle stays valid for finish(), which then
    // returns false.
    job.kept = true;
    reports.push_back(keep_bytes(folder, job.bytes, job.when, job.safe_name, reason));
  }
  return reports;
}

}  // namespace pclprinter
