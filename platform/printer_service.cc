/*
 * Opens print jobs and routes their bytes either to the registered handler's job or straight to
 * the printer's port. open settles which of the two takes them, print_characters follows that
 * choice, and close ends the handler's job before the port.
 */
#include "platform/printer_service.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<PrintHandler*> g_handler{nullptr};

}  // namespace

void register_print_handler(PrintHandler* handler) { g_handler.store(handler); }

Result<std::unique_ptr<PrintJob>> PrintJob::open(int printer) {
  PrintHandler* handler = g_handler.load();
  if (handler != nullptr && printer != 0) {
    Result<std::unique_ptr<HandledJob>> elsewhere = handler->begin_job_elsewhere(printer);
    if (!elsewhere) return elsewhere.error();
    if (*elsewhere) {
      std::unique_ptr<PrintJob> job(new PrintJob(nullptr));
      job->handled_ = std::move(*elsewhere);
      return job;
    }
    handler = nullptr;  // it takes no part in this job
  }
  Result<std::unique_ptr<PrinterPort>> port = open_printer_port(printer);
  if (!port) return port.error();
  std::unique_ptr<PrintJob> job(new PrintJob(std::move(*port)));
  if (handler != nullptr) {
    Result<std::unique_ptr<HandledJob>> handled = handler->begin_job(*job->port_);
    if (!handled) {
      job->port_->close().ok();
      job->closed_ = true;
      return handled.error();
    }
    job->handled_ = std::move(*handled);
  }
  return job;
}

PrintJob::~PrintJob() { close().ok(); }

// The handler's job ends while the port is still open, because it may still have bytes to send
// there. Its error comes before the port's, and later calls return success.
Result<void> PrintJob::close() {
  if (closed_) return {};
  closed_ = true;
  Result<void> ended = handled_ ? handled_->end() : Result<void>();
  handled_.reset();
  Result<void> closed = port_ ? port_->close() : Result<void>();
  if (!ended) return ended;
  return closed;
}

// Must not be called after close, which drops handled_ and can leave a job with no target.
Result<void> print_characters(PrintJob& job, std::span<const unsigned char> bytes) {
  if (job.handled_) return job.handled_->print(bytes);
  return job.port_->send(bytes);
}

}  // namespace platform
