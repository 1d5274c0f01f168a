/*
 * Simulates interrupt vectors, a three-printer service and resident filter copies in memory. A
 * request enters at the printer vector, and call dispatches on the handler found there: the
 * machine's own handler records it, while an entry runs its ResidentCopy, which comes back into
 * call through the filter vector. Which of the two vectors leads to an entry is also what tells on
 * from off.
 */
#include "printfilter/memory_machine.h"

#include <cerrno>

namespace printfilter {

namespace {
constexpr std::uint8_t kMachineHandlerFirstByte = 0xFB;  // sti
constexpr int kEntryLevels = 2;                          // two slices of private stack
}  // namespace

// The previous handler, as the resident copy reaches it: through the filter vector.
class MemoryMachine::VectorCall : public PrinterHandler {
 public:
  explicit VectorCall(MemoryMachine& machine) : machine_(machine) {}
  std::uint8_t request(std::uint8_t function, std::uint8_t character,
                       std::uint16_t printer) override {
    // The vector is read anew for each request, so a change to it counts from the next byte.
    return machine_.call(machine_.get_vector(kFilterVector), function, character, printer);
  }

 private:
  MemoryMachine& machine_;
};

std::uint8_t MemoryMachine::ResidentCopy::request(std::uint8_t function, std::uint8_t character,
                                                  PrinterHandler& previous) {
  if (function == kPrintCharacter) {
    filter_char(state_, character, sent_);
    // send_to_printer: print request to printer 0; the status it gives is not looked at.
    for (std::uint8_t byte : sent_.bytes()) previous.request(kPrintCharacter, byte, kFirstPrinter);
    // Without this the next character would send these bytes again.
    sent_.clear();
  } else {
    previous.request(function, character, kFirstPrinter);
  }
  return kReadyStatus;
}

MemoryMachine::MemoryMachine() { vectors_[kPrinterVector] = kMachinePrinterHandler; }

Handler MemoryMachine::get_vector(std::uint8_t vector) {
  auto found = vectors_.find(vector);
  // An unset vector reads as 0, which has no entry behind it, so on a new machine status finds
  // vector 7Eh empty and reports not installed.
  return found == vectors_.end() ? 0 : found->second;
}

void MemoryMachine::set_vector(std::uint8_t vector, Handler handler) { vectors_[vector] = handler; }

std::uint8_t MemoryMachine::first_byte_at(Handler handler) {
  if (handler == kMachinePrinterHandler) return kMachineHandlerFirstByte;
  if (entries_.count(handler)) return kFarCall;
  return 0;
}

platform::Result<FilterStatus> MemoryMachine::status() {
  if (first_byte_at(get_vector(kFilterVector)) == kFarCall) return FilterStatus::off;
  if (first_byte_at(get_vector(kPrinterVector)) == kFarCall) return FilterStatus::on;
  return FilterStatus::not_installed;
}

platform::Result<void> MemoryMachine::install() {
  Handler previous = get_vector(kPrinterVector);
  // Checked before any vector is set, so a failed install leaves the machine as it was.
  if (!room_) return platform::Error{"allocate", "private stack", ENOMEM, {}};
  // Segment of the copy's data, offset 1: the far-call field after the lead byte.
  Handler entry = (static_cast<Handler>(0x2000 + entries_.size()) << 16) | 1;
  // Entries are never removed, so each address is new: the first copy gets 0x20000001, the second
  // 0x20010001.
  entries_[entry] = std::make_unique<ResidentCopy>();
  // The way to the printer comes first, so that the filter never runs without one.
  set_vector(kFilterVector, previous);
  set_vector(kPrinterVector, entry);
  ++resident_ends_;
  return {};
}

// A blind exchange that needs the filter to be off: done while it is on, it would put the entry
// back behind vector 7Eh and so switch it off.
platform::Result<void> MemoryMachine::switch_on() {
  Handler previous = get_vector(kPrinterVector);
  Handler entry = get_vector(kFilterVector);
  set_vector(kFilterVector, previous);
  set_vector(kPrinterVector, entry);
  return {};
}

platform::Result<void> MemoryMachine::switch_off() {
  Handler entry = get_vector(kPrinterVector);
  Handler previous = get_vector(kFilterVector);
  // In the other order both vectors would lead to the entry for a moment, and the copy would call
  // itself.
  set_vector(kPrinterVector, previous);
  set_vector(kFilterVector, entry);
  return {};
}

std::uint8_t MemoryMachine::printer_request(std::uint8_t function, std::uint8_t character,
                                            std::uint16_t printer) {
  return call(get_vector(kPrinterVector), function, character, printer);
}

std::uint8_t MemoryMachine::print(std::string_view text, std::uint16_t printer) {
  // Empty text makes no request and gives ready, whatever printer status is set.
  std::uint8_t status = kReadyStatus;
  for (char c : text)
    status = printer_request(kPrintCharacter, static_cast<std::uint8_t>(c), printer);
  return status;
}

const MemoryMachine::ResidentCopy* MemoryMachine::filter(int copy) const {
  // The map is ordered by address and addresses rise with each install, so this counts copies in
  // the order they were made.
  for (const auto& [entry, filter] : entries_) {
    if (copy-- == 0) return filter.get();
  }
  return nullptr;
}

std::uint8_t MemoryMachine::call(Handler handler, std::uint8_t function, std::uint8_t character,
                                 std::uint16_t printer) {
  if (handler == kMachinePrinterHandler) {
    if (printer >= printed_.size()) return 0;
    if (function == kPrintCharacter) {
      printed_[printer] += static_cast<char>(character);
    } else {
      other_requests_.push_back(function);
    }
    return printer_status_;
  }
  auto found = entries_.find(handler);
  if (found == entries_.end()) return 0;  // nothing there
  // After a second install vector 7Eh leads to the first copy, which then reaches itself through
  // it. The third nested call ends that by answering ready and passing nothing on.
  if (depth_ == kEntryLevels) return kReadyStatus;
  ++depth_;
  VectorCall previous(*this);
  std::uint8_t status = found->second->request(function, character, previous);
  --depth_;
  return status;
}

}  // namespace printfilter
