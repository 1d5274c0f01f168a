#include "printfilter/resident_filter.h"

namespace printfilter {

std::uint8_t ResidentFilter::request(std::uint8_t function, std::uint8_t character,
                                     PrinterHandler& previous) {
  if (function == kPrintCharacter) {
    filter_char(state_, character, sent_);
    // send_to_printer: print request to printer 0; the status it gives is not looked at.
    for (std::uint8_t byte : sent_.bytes()) previous.request(kPrintCharacter, byte, kFirstPrinter);
    sent_.clear();
  } else {
    previous.request(function, character, kFirstPrinter);
  }
  return kReadyStatus;
}

}  // namespace printfilter
