#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/printer/printer_port.h"
#include "platform/result.h"

namespace platform {

// Printer status: selected and not busy.
inline constexpr std::uint8_t kPrinterReady = 0x90;

// A job that a print handler has taken: every print-character request of it, from the
// printer's open to its close.
class HandledJob {
 public:
  virtual ~HandledJob() = default;
  // The requests for a run of bytes, in order.
  virtual Result<void> print(std::span<const unsigned char> bytes) = 0;
  // The printer is being closed: whatever the handler still owes the job goes out.
  virtual Result<void> end() = 0;
  // Whether the job's bytes go through the marker filter, whose markers in text ("|B|") become
  // printer commands.
  virtual bool filters_markers() const { return false; }
};

// What stands in front of the printer port for whole jobs, as a resident filter stands in front
// of the printer service: the program that links one registers it.
class PrintHandler {
 public:
  virtual ~PrintHandler() = default;
  // A job begins on `port`, already open: the handler's job, or null when it takes no part in
  // this one and the bytes go to the port as they are.
  virtual Result<std::unique_ptr<HandledJob>> begin_job(PrinterPort& port) = 0;
  // A job begins on `printer` (1 or 2), not opened yet: the handler's job when it sends what it
  // takes to another printer, so that this one's destination is never opened; or null, and the
  // printer is opened for the bytes as they are, without the handler.
  virtual Result<std::unique_ptr<HandledJob>> begin_job_elsewhere(int /*printer*/) {
    return std::unique_ptr<HandledJob>();
  }
};

// Puts `handler` (which lives as long as the program) in front of every printer opened from now
// on; null takes it away.
void register_print_handler(PrintHandler* handler);

// One printer, open from the printer's open to its close: one job.
class PrintJob {
 public:
  // Opens printer 0..2 at its destination, then lets the registered handler, if any, begin its
  // job there: the destination first, whatever the handler takes second. A handler that sends
  // printer 1 or 2's bytes elsewhere is asked first, and that printer is then not opened.
  static Result<std::unique_ptr<PrintJob>> open(int printer);
  ~PrintJob();
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // The job's end: the handler's, then the port's close, if it has one. Fails if either does.
  Result<void> close();
  // Whether the handler that took the job runs the marker filter on it.
  bool filters_markers() const { return handled_ && handled_->filters_markers(); }

 private:
  friend Result<void> print_characters(PrintJob& job, std::span<const unsigned char> bytes);
  explicit PrintJob(std::unique_ptr<PrinterPort> port) : port_(std::move(port)) {}

  std::unique_ptr<PrinterPort> port_;  // null when the handler sends the job elsewhere
  std::unique_ptr<HandledJob> handled_;
  bool closed_ = false;
};

// The printer service's print-character request (the role of interrupt 17h, request 00h) for a
// run of bytes of `job`, in order. Every byte that a program prints goes through here and
// nowhere else: to the job's handler when it has one, else to its port.
Result<void> print_characters(PrintJob& job, std::span<const unsigned char> bytes);

}  // namespace platform
