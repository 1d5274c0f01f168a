#pragma once

// What the resident copy and its clients say to each other, as frames (transport.h).

#include <cstdint>
#include <optional>

#include "printfilter/filter.h"
#include "printfilter/resident/transport.h"

namespace printfilter::resident {

// Each request is whole: the copy answers it once it is done, and a client that goes before the
// answer leaves it done or not done, never half.
enum class Kind : std::uint8_t {
  // Requests.
  status = 'Q',      // whether the filter is on
  switch_on = 'N',   // the filter on; answered with on
  switch_off = 'F',  // the filter off; answered with off
  lend = 'L',        // the filter's state for a job, if the filter is on
  give_back = 'B',   // state: the job has ended
  // Answers.
  on = 'n',       // the filter is on
  done = 'd',     // a state taken back
  off = 'o',      // the filter is off; no lending
  waiting = 'w',  // pid: the state is lent to that process; it comes when it is back
  state = 's',    // state: lent
  refused = 'r',  // a state given back that is not valid; the lent one is kept
};

struct Message {
  Kind kind = Kind::done;
  std::uint32_t pid = 0;
  FilterState state{};
  bool operator==(const Message&) const = default;
};

Frame encode(const Message& message);
// The message a frame holds; nothing for a frame of no known kind or of the wrong size, or a
// state that the filter could not have reached (a size out of range, a flag neither 0 nor 1).
std::optional<Message> decode(const Frame& frame);

}  // namespace printfilter::resident
