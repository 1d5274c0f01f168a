#pragma once

#include <string>
#include <string_view>

namespace pclprinter {

// What a LaserJet says back to the PJL commands of one connection: the status and identity
// queries a driver waits for (INFO, INQUIRE, DINQUIRE, ECHO), and the unsolicited job and page
// messages that USTATUS turns on. Each answer is its query line, its fields and a form feed.
class PjlSession {
 public:
  static constexpr std::string_view kPrinterId = "LASERKIT PCLPRINTER";

  // `idle_seconds` is the printer's I/O timeout, which INQUIRE TIMEOUT gives.
  explicit PjlSession(int idle_seconds) : idle_seconds_(idle_seconds) {}

  // The answer to a command (the words after "@PJL"), empty when it has none; a USTATUS
  // command changes what the job messages below say. `sheets_printed` is the page count.
  std::string answer(std::string_view command, long sheets_printed);
  // What a job's start says, once its JOB command is read: empty unless USTATUS JOB is on.
  std::string job_started(const std::string& name) const;
  // What a job filed with `sheets` sheets says: a PAGE message a sheet, then JOB END.
  std::string job_ended(const std::string& name, int sheets) const;

 private:
  std::string variable(const std::string& name) const;

  int idle_seconds_;
  bool job_messages_ = false;
  bool page_messages_ = false;
  std::string device_messages_ = "OFF";
};

}  // namespace pclprinter
