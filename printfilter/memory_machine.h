#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "printfilter/filter.h"
#include "printfilter/filter_switch.h"
#include "printfilter/printer_output.h"

namespace printfilter {

// The machine as DOS gave it to the filter, in memory, for tests.
inline constexpr std::uint8_t kPrinterVector = 0x17;  // the printer service
inline constexpr std::uint8_t kFilterVector = 0x7E;   // taken by the filter for itself
inline constexpr std::uint8_t kFarCall = 0x9A;        // first byte of the filter's entry

// The printer service's requests.
inline constexpr std::uint8_t kPrintCharacter = 0x00;
inline constexpr std::uint8_t kInitializePrinter = 0x01;
inline constexpr std::uint8_t kReadStatus = 0x02;

inline constexpr std::uint8_t kReadyStatus = 0x90;  // selected, not busy
inline constexpr std::uint16_t kFirstPrinter = 0;   // the filter serves printer 0

// Where an interrupt vector leads.
using Handler = std::uint32_t;

// The printer handler that a vector leads to, as the resident copy calls it.
class PrinterHandler {
 public:
  virtual ~PrinterHandler() = default;
  // A request: AH, AL and the printer number in DX. Returns the status (AH) it answers.
  virtual std::uint8_t request(std::uint8_t function, std::uint8_t character,
                               std::uint16_t printer) = 0;
};

// A machine in memory: interrupt vectors, the machine's own printer handler that keeps what each
// printer is sent, and resident copies of the filter behind entries that begin with 9Ah. The
// filter is installed and switched through the vectors as the resident program did it.
class MemoryMachine : public FilterSwitch {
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

  // Vector 7Eh is looked at before vector 17h.
  platform::Result<FilterStatus> status() override;
  // Takes the private stack and the entry record and fills the record in, then sets vector 7Eh
  // to the previous handler before vector 17h to the entry, and ends in residence.
  platform::Result<void> install() override;
  // Each exchanges the vectors, setting the one that leads to the filter first, so that at no
  // moment do both lead to it.
  platform::Result<void> switch_on() override;
  platform::Result<void> switch_off() override;

  Handler get_vector(std::uint8_t vector);
  virtual void set_vector(std::uint8_t vector, Handler handler);
  std::uint8_t first_byte_at(Handler handler);

  // No room for a resident copy: install fails.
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
