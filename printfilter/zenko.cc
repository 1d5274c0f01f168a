#include "printfilter/zenko.h"

namespace printfilter {
namespace {

// Exchanges the two vectors, setting `first` before `second` so that at no moment do both lead
// to the filter.
void exchange_vectors(VectorMachine& machine, std::uint8_t first, std::uint8_t second) {
  Handler previous = machine.get_vector(second);
  Handler entry = machine.get_vector(first);
  machine.set_vector(first, previous);
  machine.set_vector(second, entry);
}

void install(VectorMachine& machine, std::ostream& out) {
  Handler previous = machine.get_vector(kPrinterVector);
  std::optional<Handler> entry = machine.make_entry();
  if (!entry) {
    out << kNoMemory;
    return;
  }
  // The way to the printer comes first, so that the filter never runs without one.
  machine.set_vector(kFilterVector, previous);
  machine.set_vector(kPrinterVector, *entry);
  out << kSignOn << "\n" << kInstalled;
  out.flush();
  machine.stay_resident();
}

}  // namespace

ZenkoRequest zenko_request(std::span<const std::string> arguments) {
  if (arguments.size() != 1) return ZenkoRequest::run;
  if (arguments.front() == "--help") return ZenkoRequest::help;
  if (arguments.front() == "--version") return ZenkoRequest::version;
  if (arguments.front() == "--status") return ZenkoRequest::status;
  return ZenkoRequest::run;
}

int report_zenko_status(VectorMachine& machine, std::ostream& out) {
  if (machine.first_byte_at(machine.get_vector(kFilterVector)) == kFarCall) {
    out << kStatusOff;
  } else if (machine.first_byte_at(machine.get_vector(kPrinterVector)) == kFarCall) {
    out << kStatusOn;
  } else {
    out << kStatusNotInstalled;
  }
  out.flush();
  return kZenkoExit;
}

int run_zenko(std::span<const std::string> arguments, VectorMachine& machine, std::ostream& out) {
  if (!arguments.empty() && arguments.front() == kHelpFlag) {
    for (std::string_view line : kHelpText) out << line;
  }
  if (machine.first_byte_at(machine.get_vector(kFilterVector)) == kFarCall) {
    // Installed and off: the entry is parked at the filter vector.
    exchange_vectors(machine, kFilterVector, kPrinterVector);
    out << kSwitchedOn;
  } else if (machine.first_byte_at(machine.get_vector(kPrinterVector)) == kFarCall) {
    exchange_vectors(machine, kPrinterVector, kFilterVector);
    out << kSwitchedOff;
  } else {
    install(machine, out);
  }
  out.flush();
  return kZenkoExit;
}

}  // namespace printfilter
