/*
 * Turns a job's outcome into the text for the log, one line or two, without a final line end.
 */
#include "pclprinter/job_report.h"

namespace pclprinter {

std::string report_lines(const JobReport& report) {
  switch (report.kind) {
    case JobReport::Kind::filed: {
      std::string lines =
          "pclprinter: filed " + report.path + " (" + std::to_string(report.sheets) + " sheets)";
      // A filed job has a reason only if it was cut short.
      if (!report.reason.empty()) lines += "\npclprinter: " + report.path + ": " + report.reason;
      return lines;
    }
    case JobReport::Kind::kept:
      return "pclprinter: kept " + report.path + ": " + report.reason;
    case JobReport::Kind::lost:
      return "pclprinter: lost a job: " + report.reason;
  }
  // Reached only by a value outside the enumerators.
  return {};
}

}  // namespace pclprinter
