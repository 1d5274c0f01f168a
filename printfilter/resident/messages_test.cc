/*
 * Checks that messages survive encoding and decoding unchanged, and that damaged frames decode to
 * nothing. States come from running real input through the filter, so they are ones it can reach;
 * the bad ones are made by changing a single byte of such a state.
 */
#include "printfilter/resident/messages.h"

#include <gtest/gtest.h>

#include <string_view>

#include "printfilter/filter_bulk.h"

namespace printfilter::resident {
namespace {

// Starts from a default state and discards the output; what matters is where the input leaves the
// filter.
FilterState after(std::string_view input) {
  FilterState state;
  PrinterOutput out;
  filter_bytes(state, {reinterpret_cast<const std::uint8_t*>(input.data()), input.size()}, out);
  return state;
}

TEST(Messages, EveryKindComesBackAsItWent) {
  const Message messages[] = {
      {.kind = Kind::status},
      {.kind = Kind::switch_on},
      {.kind = Kind::switch_off},
      {.kind = Kind::lend},
      {.kind = Kind::give_back, .state = after("|B|x|U|\033&a0r5")},
      {.kind = Kind::on},
      {.kind = Kind::done},
      {.kind = Kind::off},
      {.kind = Kind::waiting, .pid = 123456},
      {.kind = Kind::state, .state = after("|d||B|\033*b40W12|12")},
      {.kind = Kind::refused},
  };
  for (const Message& message : messages) {
    SCOPED_TRACE(static_cast<char>(message.kind));
    std::optional<Message> back = decode(encode(message));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, message);
  }
}

TEST(Messages, WhatNoClientSendsIsRefused) {
  // Ends inside an open marker, which gives the marker length and digit count values to
  // contradict.
  Frame state = encode({.kind = Kind::give_back, .state = after("|12")});
  struct Case {
    const char* name;
    Frame frame;
  };
  std::vector<Case> cases = {
      {"unknown kind", {'?', {}}},
      {"status request with a payload", {'Q', {1}}},
      {"switch with a payload", {'N', {0x17}}},
      {"answer with a payload it has none", {'d', {0}}},
      {"state cut short", {'B', {state.payload.begin(), state.payload.end() - 1}}},
      {"state with a byte too many",
       [&] {
         Frame longer = state;
         longer.payload.push_back(0);
         return longer;
       }()},
  };
  // A state that the filter cannot reach, field by field: the offsets follow the encoding.
  auto broken = [&state](std::size_t at, std::uint8_t value) {
    Frame frame = state;
    frame.payload[at] = value;
    return frame;
  };
  cases.push_back({"a flag neither 0 nor 1", broken(0, 2)});
  // Offset 4 follows the four one-byte flags.
  cases.push_back({"no strikes", broken(4, 0)});
  cases.push_back({"move-back of three digits", broken(7, 3)});
  cases.push_back({"phase out of range", broken(9, 3)});
  // The length sits at 21 and the 100 pending bytes fill 22 to 121.
  cases.push_back({"more pending bytes than the buffer", broken(21, 101)});
  // The bar and two digits of |12 make the length 3, so 5 cannot be right.
  cases.push_back({"marker text longer than what it took", broken(126, 5)});
  cases.push_back({"more digits than a marker holds", broken(127, 7)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decode(c.frame));
  }
}

}  // namespace
}  // namespace printfilter::resident
