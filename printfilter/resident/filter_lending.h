#pragma once

#include <memory>

#include "platform/printer_service.h"
#include "printfilter/resident/client.h"

namespace printfilter::resident {

// The resident filter's lending of its state to the jobs of a printing program, which the
// program's main puts in front of its printers (lend_filter_to_jobs below): a job that
// opens a printer while the filter is on borrows the filter's state from the resident copy,
// runs every byte of the job through the filter in this process and sends what it gives to
// printer 0 (this program's LPT1). At the job's end what the filter still holds goes to the
// same printer, and the state goes back. A copy that has gone meanwhile changes nothing for the
// job.
class FilterLending : public platform::PrintHandler {
 public:
  // Says what a long wait is for, and why the filter cannot be reached, as the printer waits
  // are told (platform::tell_waiting).
  FilterLending();
  // Says those through `notice`.
  explicit FilterLending(Notice notice) : notice_(std::move(notice)) {}

  platform::Result<std::unique_ptr<platform::HandledJob>> begin_job(
      platform::PrinterPort& port) override;
  // While the filter is on, printer 1 or 2's job goes to printer 0, and its own destination is
  // never opened.
  platform::Result<std::unique_ptr<platform::HandledJob>> begin_job_elsewhere(int printer) override;

 private:
  // `port` is the job's printer, open already, or null for printer 1 or 2 not opened.
  platform::Result<std::unique_ptr<platform::HandledJob>> begin(platform::PrinterPort* port);

  Notice notice_;
};

// From a printing program's main: puts a lending, told as the printer waits are, in front of
// every printer that the run opens (platform::register_print_handler), for the whole run.
void lend_filter_to_jobs();

}  // namespace printfilter::resident
