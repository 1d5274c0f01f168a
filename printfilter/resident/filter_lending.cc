#include "printfilter/resident/filter_lending.h"

#include <cerrno>
#include <string>

#include "platform/printer_waits.h"
#include "printfilter/filter_bulk.h"
#include "printfilter/printer_output.h"

namespace printfilter::resident {
namespace {

using platform::Error;
using platform::Result;

// A job that was to be filtered and cannot be: a failed job, never one printed unfiltered. A
// signal that ended the wait is said as it is.
Error unreachable(const Error& why) {
  if (why.code == EINTR) return why;
  return Error{why.call, why.target, why.code,
               "the print filter cannot be reached: " + why.reason()};
}

class FilteredJob : public platform::HandledJob {
 public:
  FilteredJob(ResidentClient client, FilterState state, platform::PrinterPort& printer,
              std::unique_ptr<platform::PrinterPort> own_printer)
      : client_(std::move(client)),
        state_(state),
        printer_(printer),
        own_printer_(std::move(own_printer)) {}

  Result<void> print(std::span<const unsigned char> bytes) override {
    sent_.clear();
    filter_bytes(state_, bytes, sent_);
    return printer_.send(sent_.bytes());
  }

  Result<void> end() override {
    sent_.clear();
    send_held_bytes(state_, sent_);
    Result<void> printed = sent_.empty() ? Result<void>() : printer_.send(sent_.bytes());
    Result<void> closed = own_printer_ ? own_printer_->close() : Result<void>();
    // A copy that has gone takes nothing back; the job is done all the same.
    client_.give_back(state_).ok();
    if (!printed) return printed;
    return closed;
  }

  bool filters_markers() const override { return true; }

 private:
  ResidentClient client_;
  FilterState state_;
  platform::PrinterPort& printer_;  // printer 0
  std::unique_ptr<platform::PrinterPort> own_printer_;
  PrinterOutput sent_;
};

}  // namespace

FilterLending::FilterLending()
    : FilterLending([](std::string_view what) { platform::tell_waiting(std::string(what)); }) {}

Result<std::unique_ptr<platform::HandledJob>> FilterLending::begin_job(
    platform::PrinterPort& port) {
  return begin(&port);
}

Result<std::unique_ptr<platform::HandledJob>> FilterLending::begin_job_elsewhere(int /*printer*/) {
  return begin(nullptr);
}

Result<std::unique_ptr<platform::HandledJob>> FilterLending::begin(platform::PrinterPort* port) {
  using Straight = std::unique_ptr<platform::HandledJob>;
  Result<RuntimeDir> dir = RuntimeDir::open(CreateDir::no);
  if (!dir) {
    // No directory: never installed. One that is there but cannot be trusted is said; one that
    // cannot be looked at for want of descriptors may hold a filter that is on.
    if (lacks_resources(dir.error().code)) return unreachable(dir.error());
    if (dir.error().code != ENOENT && notice_) {
      notice_("not using the print filter: " + dir.error().message());
    }
    return Straight();
  }
  Result<std::optional<ResidentClient>> found = ResidentClient::find(*dir, notice_);
  if (!found) return unreachable(found.error());
  if (!*found) return Straight();
  ResidentClient& client = **found;
  // From here a copy lives, and one that goes before it has answered leaves the job not knowing
  // whether it was to be filtered: the job fails rather than print unfiltered.
  Result<bool> on = client.filter_on();
  if (!on) return unreachable(on.error());
  if (!*on) return Straight();
  // What the filter sends goes to printer 0. The destinations come first, the state second.
  std::unique_ptr<platform::PrinterPort> own_printer;
  if (port == nullptr || port->printer() != 0) {
    Result<std::unique_ptr<platform::PrinterPort>> first = platform::open_printer_port(0);
    if (!first) return first.error();
    own_printer = std::move(*first);
  }
  Result<std::optional<FilterState>> state = client.borrow();
  if (!state) return unreachable(state.error());
  if (!*state) {
    if (own_printer) {
      if (Result<void> closed = own_printer->close(); !closed) return closed.error();
    }
    return Straight();
  }
  platform::PrinterPort& printer = own_printer ? *own_printer : *port;
  return Straight(new FilteredJob(std::move(client), **state, printer, std::move(own_printer)));
}

void lend_filter_to_jobs() {
  static FilterLending* lending = new FilterLending;  // used until the very end of the run
  platform::register_print_handler(lending);
}

}  // namespace printfilter::resident
