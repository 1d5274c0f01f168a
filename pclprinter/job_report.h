#pragma once

#include <string>

namespace pclprinter {

// What became of one job.
struct JobReport {
  enum class Kind {
    filed,  // its PDF is in the folder
    kept,   // its bytes are, beside a note saying why it was not drawn
    lost,   // neither: the folder did not take them
  };
  Kind kind = Kind::filed;
  std::string path;  // the PDF, or the kept bytes
  int sheets = 0;
  std::string reason;  // why kept or lost; for a PDF, how its job was cut short
};

// The lines that standard error gives for it, without their line ends: "pclprinter: filed
// PATH (N sheets)", "pclprinter: kept PATH: REASON", "pclprinter: lost a job: REASON"; a PDF
// of a job cut short has a second line saying so.
std::string report_lines(const JobReport& report);

// Receives the reports of every connection, from their threads, and the server's own lines.
class JobLog {
 public:
  virtual ~JobLog() = default;
  virtual void report(const JobReport& report) = 0;
  // A line of the server's, such as where it listens or why a client was turned away.
  virtual void note(const std::string& line) = 0;
};

}  // namespace pclprinter
