/*
 * Builds a job's one-line messages from its counts, which it only reads, and leaves any line end
 * to the caller.
 */
#include "twoup/job_progress.h"

#include <cstdio>

namespace twoup {
namespace {

// Only 1 takes the singular, so an empty job reads "0 pages".
std::string counted(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string amount(std::uint64_t bytes) {
  // The largest 64-bit count gives "18446744073709.6 MB", 19 characters, so the text is never cut.
  char text[32];
  // Units are decimal: 1,000,000 bytes is the first count shown in MB, as "1.0 MB".
  if (bytes < 1000 * 1000) {
    std::snprintf(text, sizeof text, "%.1f kB", static_cast<double>(bytes) / 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  }
  return text;
}

}  // namespace

std::string progress_text(const JobCounts& counts) {
  return "twoup: " + counted(counts.files, "file", "files") + " and " +
         counted(counts.pages, "page", "pages") + " done, " + amount(counts.bytes) + " sent";
}

std::string summary_text(const JobCounts& counts) {
  return "twoup: " + counted(counts.pages, "page", "pages") + " on " +
         counted(counts.sheets, "sheet", "sheets");
}

std::string cut_short_summary_text(const JobCounts& counts) {
  return summary_text(counts) +
         " formatted; a signal ended the job, and what the printer had not taken was dropped";
}

}  // namespace twoup
