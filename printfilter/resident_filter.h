#pragma once

#include <cstdint>
#include <span>

#include "printfilter/filter.h"
#include "printfilter/vector_machine.h"

namespace printfilter {

inline constexpr std::uint8_t kReadyStatus = 0x90;  // selected, not busy
inline constexpr std::uint16_t kFirstPrinter = 0;

// The resident copy's request handling: the filter's state and what a printer-service request
// does while the filter's entry is behind the printer vector. Whatever printer the caller names,
// everything goes to printer 0, and the caller always sees the printer ready.
class ResidentFilter {
 public:
  ResidentFilter() { reset_filter(state_); }

  // One request as it comes through the printer vector; `previous` is the handler that the
  // filter vector leads to. Print requests go through filter_char, each byte it sends to the
  // previous handler; other requests go on to it as they are.
  std::uint8_t request(std::uint8_t function, std::uint8_t character, PrinterHandler& previous);

  // A run of print requests at once, for a resident copy that hands back what goes to the
  // printer: the bytes filter_char sends for each input byte, in order, into `out`.
  void print(std::span<const std::uint8_t> bytes, PrinterOutput& out) {
    filter_bytes(state_, bytes, out);
  }
  // The same, for a caller that has the bytes at hand: runs of them that pass unchanged are
  // named in `runs` rather than copied into `out`.
  void print(std::span<const std::uint8_t> bytes, PrinterOutput& out,
             std::vector<PassedRun>& runs) {
    filter_bytes(state_, bytes, out, runs);
  }

  const FilterState& state() const { return state_; }

 private:
  FilterState state_;
  PrinterOutput sent_;
};

}  // namespace printfilter
