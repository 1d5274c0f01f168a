// What a client sends the resident copy, as bytes: any frame must decode to a message whose state
// the filter can go on from without overrunning, and encode back to the same frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "printfilter/filter_bulk.h"
#include "printfilter/resident/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  printfilter::resident::Frame frame{data[0], {data + 1, data + size}};
  std::optional<printfilter::resident::Message> message = printfilter::resident::decode(frame);
  if (!message) return 0;
  if (!(printfilter::resident::encode(*message) == frame)) std::abort();
  // Every byte after every accepted state, and the end of a job.
  printfilter::FilterState state = message->state;
  printfilter::PrinterOutput out;
  for (int c = 0; c < 256; ++c) {
    printfilter::FilterState next = state;
    printfilter::filter_char(next, static_cast<std::uint8_t>(c), out);
    printfilter::send_held_bytes(next, out);
    out.clear();
  }
  static constexpr std::uint8_t kText[] = "|B|x|123456|\033&a0r5|";
  printfilter::filter_bytes(state, {kText, sizeof kText - 1}, out);
  return 0;
}
