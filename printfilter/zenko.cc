/*
 * Turns the command line of ZENKO into a request and carries it out, writing results to out and
 * failures to err. zenko_request sorts the arguments, and refuse_zenko_arguments explains those it
 * refuses. The functions that run, report and stop ask a filter switch to do the work and return
 * kZenkoOk or kZenkoFailed.
 */
#include "printfilter/zenko.h"

namespace printfilter {
namespace {

int fail(std::ostream& out, std::ostream& err, const std::string& what) {
  // Flushing out first keeps earlier output ahead of the error when both streams lead to the same
  // place.
  out.flush();
  err << "ZENKO: " << what << "\n";
  err.flush();
  return kZenkoFailed;
}

}  // namespace

ZenkoRequest zenko_request(std::span<const std::string> arguments) {
  if (arguments.empty()) return ZenkoRequest::run;
  if (arguments.size() > 1) return ZenkoRequest::refused;
  // This flag counts as a run: run_zenko prints the help text and then goes on to switch or
  // install as usual.
  if (arguments.front() == kHelpFlag) return ZenkoRequest::run;
  if (arguments.front() == "--help") return ZenkoRequest::help;
  if (arguments.front() == "--version") return ZenkoRequest::version;
  if (arguments.front() == "--status") return ZenkoRequest::status;
  if (arguments.front() == "--stop") return ZenkoRequest::stop;
  return ZenkoRequest::refused;
}

// Call this only with arguments that zenko_request refused. The list is then not empty, and a
// known first word means that a second one follows it.
void refuse_zenko_arguments(std::span<const std::string> arguments, std::ostream& err) {
  // The first word that no form takes: a word of its own, or one after a form given alone.
  bool known_first = zenko_request(arguments.first(1)) != ZenkoRequest::refused;
  // For "--status x" this picks x as unexpected; for "x --status" it picks x as unknown.
  const std::string& word = known_first ? arguments[1] : arguments.front();
  err << "ZENKO: " << (known_first ? "unexpected argument '" : "unknown argument '") << word
      << "'\n"
      << kZenkoUsage;
  err.flush();
}

int report_zenko_status(LinuxFilterSwitch& filter, std::ostream& out, std::ostream& err) {
  platform::Result<FilterStatus> status = filter.status();
  if (!status) return fail(out, err, "cannot ask the resident copy: " + status.error().message());
  // Each of the three states is a successful answer, so a filter that is not installed still ends
  // in kZenkoOk.
  switch (*status) {
    case FilterStatus::off:
      out << kStatusOff;
      break;
    case FilterStatus::on:
      out << kStatusOn;
      break;
    case FilterStatus::not_installed:
      out << kStatusNotInstalled;
      break;
  }
  if (std::optional<pid_t> pid = filter.resident_pid()) {
    out << "ZENKO: the resident copy is process " << *pid << ", in " << filter.directory() << "\n";
  } else {
    out << "ZENKO: no resident copy runs in " << filter.directory() << "\n";
  }
  out.flush();
  return kZenkoOk;
}

int stop_zenko(LinuxFilterSwitch& filter, std::ostream& out, std::ostream& err) {
  platform::Result<LinuxFilterSwitch::Stopped> stopped = filter.stop();
  if (!stopped) {
    return fail(out, err, "cannot stop the resident copy: " + stopped.error().message());
  }
  // Finding no copy to stop is not a failure.
  if (!stopped->process) {
    out << "ZENKO: no resident copy runs in " << filter.directory() << "; nothing to stop\n";
  } else {
    out << "ZENKO: the resident copy (process " << *stopped->process << ") has ended";
    // directory_kept holds the reason the directory stays; empty means it was removed.
    if (stopped->directory_kept.empty()) {
      out << ", and " << filter.directory() << " is removed\n";
    } else {
      out << "; " << filter.directory() << " stays: " << stopped->directory_kept << "\n";
    }
  }
  out.flush();
  return kZenkoOk;
}

int run_zenko(std::span<const std::string> arguments, FilterSwitch& filter, std::ostream& out,
              std::ostream& err) {
  if (!arguments.empty() && arguments.front() == kHelpFlag) {
    for (std::string_view line : kHelpText) out << line;
  }
  platform::Result<FilterStatus> status = filter.status();
  if (!status) return fail(out, err, "cannot ask the resident copy: " + status.error().message());
  // Each run moves the filter on from the state it finds: not installed leads to installed, off to
  // on and on to off. The message for a change is written only after the change has succeeded.
  switch (*status) {
    case FilterStatus::off:
      if (platform::Result<void> on = filter.switch_on(); !on) {
        return fail(out, err, "cannot switch the filter on: " + on.error().message());
      }
      out << kSwitchedOn;
      break;
    case FilterStatus::on:
      if (platform::Result<void> off = filter.switch_off(); !off) {
        return fail(out, err, "cannot switch the filter off: " + off.error().message());
      }
      out << kSwitchedOff;
      break;
    case FilterStatus::not_installed:
      if (platform::Result<void> installed = filter.install(); !installed) {
        // The fixed message goes to out and the actual reason to err; fail flushes out first, so
        // they appear in that order.
        out << kNoMemory;
        return fail(out, err, installed.error().message());
      }
      out << kSignOn << "\n" << kInstalled;
      break;
  }
  out.flush();
  return kZenkoOk;
}

}  // namespace printfilter
