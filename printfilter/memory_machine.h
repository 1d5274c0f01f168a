#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "printfilter/filter.h"
#include "printfilter/vector_machine.h"

namespace printfilter {

// A machine in memory, for tests: vectors, the machine's own printer handler that keeps what
// each printer is sent, and resident copies of the filter behind entries that begin with 9Ah.
class MemoryMachine : public VectorMachine {
 public:
  // A resident copy: the filter's state and what a printer-service request does while the
  // filter's entry is behind the printer vector. Whatever printer the caller names, everything
  // goes to printer 0, and the caller always sees the printer ready.
  class ResidentCopy {
   public:
    ResidentCopy() { reset_filter(state_); }
    // One request; `previous` is the handler that the filter vector leads to.
    std::uint8_t request(std::uint8_t function, std::uint8_t character, PrinterHandler& previous);
    const FilterState& state() const { return state_; }

   private:
    FilterState state_;
    PrinterOutput sent_;
  };

  static constexpr Handler kMachinePrinterHandler = 0xF000EFD2;

  MemoryMachine();

  Handler get_vector(std::uint8_t vector) override;
  void set_vector(std::uint8_t vector, Handler handler) override;
  std::uint8_t first_byte_at(Handler handler) override;
  std::optional<Handler> make_entry() override;
  void stay_resident() override { ++resident_ends_; }

  // No room for a resident copy: make_entry fails.
  void take_all_memory() { room_ = false; }
  // What the machine's printer handler answers, such as 08h for a printer switched off.
  void set_printer_status(std::uint8_t status) { printer_status_ = status; }

  // A program's printer-service request, through whatever the printer vector leads to.
  std::uint8_t printer_request(std::uint8_t function, std::uint8_t character,
                               std::uint16_t printer);
  // A print request for each byte; gives the status of the last.
  std::uint8_t print(std::string_view text, std::uint16_t printer = 0);

  // What the machine's printer handler printed on printer 0..2, and the other requests it got.
  const std::string& printed(int printer) const {
    return printed_.at(static_cast<std::size_t>(printer));
  }
  const std::vector<std::uint8_t>& other_requests() const { return other_requests_; }

  int entries_made() const { return static_cast<int>(entries_.size()); }
  int resident_ends() const { return resident_ends_; }
  // The resident copy made `copy`-th, or null.
  const ResidentCopy* filter(int copy = 0) const;

 private:
  class VectorCall;

  std::uint8_t call(Handler handler, std::uint8_t function, std::uint8_t character,
                    std::uint16_t printer);

  std::map<std::uint8_t, Handler> vectors_;
  std::map<Handler, std::unique_ptr<ResidentCopy>> entries_;
  std::array<std::string, 3> printed_;
  std::vector<std::uint8_t> other_requests_;
  std::uint8_t printer_status_ = kReadyStatus;
  bool room_ = true;
  int resident_ends_ = 0;
  int depth_ = 0;
};

}  // namespace printfilter
