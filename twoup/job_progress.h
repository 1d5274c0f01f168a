#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/progress_line.h"

namespace twoup {

// How far a job has come.
struct JobCounts {
  std::uint64_t files = 0;  // files listed to their end
  std::uint64_t pages = 0;
  std::uint64_t sheets = 0;
  std::uint64_t bytes = 0;  // handed to the printer
};

// "twoup: 2 files and 130 pages done, 1.2 MB sent"
std::string progress_text(const JobCounts& counts);
// "twoup: 130 pages on 65 sheets", the line that ends every job.
std::string summary_text(const JobCounts& counts);
// The line that ends a job whose output a signal cut short: the pages were formatted, but the
// printer was not sent all of them.
std::string cut_short_summary_text(const JobCounts& counts);

// How the progress line of a long job appears and is redrawn.
inline constexpr platform::ProgressLine::Pace kProgressPace{.interval =
                                                                std::chrono::milliseconds(250)};

}  // namespace twoup
