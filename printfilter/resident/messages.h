#pragma once

// What the resident copy and its clients say to each other, as frames (transport.h).

#include <cstdint>
#include <optional>

#include "printfilter/filter.h"
#include "printfilter/resident/transport.h"
#include "printfilter/vector_machine.h"

namespace printfilter::resident {

// What the vectors hold on Linux, where the resident copy keeps them.
inline constexpr Handler kNoHandler = 0;
// The previous printer handler: a program's bytes go to its own printer as they are.
inline constexpr Handler kStraightToPrinter = 1;
// The filter's entry.
inline constexpr Handler kFilterEntry = 2;

enum class Kind : std::uint8_t {
  // Requests.
  get_vector = 'G',  // vector
  set_vector = 'S',  // vector, handler
  first_byte = 'F',  // handler
  lend = 'L',        // the filter's state for a job, if the filter is on
  give_back = 'B',   // state: the job has ended
  // Answers.
  vector = 'v',   // handler
  done = 'd',     // a vector set, a state taken back
  byte = 'b',     // the first byte at a handler's entry
  off = 'o',      // no lending: the printer vector does not lead to the filter
  waiting = 'w',  // pid: the state is lent to that process; it comes when it is back
  state = 's',    // state: lent
  refused = 'r',  // a state given back that is not valid; the lent one is kept
};

struct Message {
  Kind kind = Kind::done;
  std::uint8_t vector = 0;
  Handler handler = kNoHandler;
  std::uint8_t byte = 0;
  std::uint32_t pid = 0;
  FilterState state{};
  bool operator==(const Message&) const = default;
};

Frame encode(const Message& message);
// The message a frame holds; nothing for a frame of no known kind or of the wrong size, or a
// state that the filter could not have reached (a size out of range, a flag neither 0 nor 1).
std::optional<Message> decode(const Frame& frame);

}  // namespace printfilter::resident
