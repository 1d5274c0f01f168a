/*
 * Drives a serving copy over real connections with hand-made requests, to check switching, the
 * order of lending, and what becomes of the state when a client dies or misbehaves. A request and
 * its answer go through ask(); a client told to wait later calls answer() to receive the state
 * without asking again. An empty result means that no valid answer came, which is how the tests
 * see a dropped client.
 */
#include "printfilter/resident/server.h"

#include <gtest/gtest.h>

#include "printfilter/resident/messages.h"
#include "printfilter/resident/test_resident.h"

namespace printfilter::resident {
namespace {

// A client speaking frames to the copy, as any program could.
class RawClient {
 public:
  // The connection result is not checked, so a copy must already be serving the directory.
  explicit RawClient(const RuntimeDir& dir) : connection_(std::move(*connect_resident(dir))) {}
  std::optional<Message> ask(const Message& request) {
    if (!connection_.send(encode(request))) return std::nullopt;
    return answer();
  }
  std::optional<Message> answer() {
    platform::Result<std::optional<Frame>> frame = connection_.receive(2000);
    if (!frame || !*frame) return std::nullopt;
    return decode(**frame);
  }
  // For frames that encode() would not build, such as an unknown kind or a damaged state.
  bool send_raw(const Frame& frame) { return connection_.send(frame).ok(); }

 private:
  Connection connection_;
};

// The directory is declared before the copy that is built from it, so it also outlives it.
// GoogleTest makes a new fixture for each test, which therefore starts with a fresh copy.
class Server : public ::testing::Test {
 protected:
  // Differs from a default state in one flag, enough to tell a state given back from the one first
  // lent.
  FilterState bold_state() {
    FilterState state;
    state.bold = true;
    return state;
  }

  testing::TestRuntimeDir dir_;
  testing::ServingResident resident_{dir_.runtime()};
};

TEST_F(Server, StartsOnAndSwitchesInOneRequest) {
  RawClient client(dir_.runtime());
  EXPECT_EQ(client.ask({.kind = Kind::status})->kind, Kind::on);
  EXPECT_EQ(client.ask({.kind = Kind::switch_off})->kind, Kind::off);
  EXPECT_EQ(client.ask({.kind = Kind::status})->kind, Kind::off);
  // While the filter is off the client is neither lent to nor queued, so its later request to
  // borrow is not taken for a second one.
  EXPECT_EQ(client.ask({.kind = Kind::lend})->kind, Kind::off);
  EXPECT_EQ(client.ask({.kind = Kind::switch_off})->kind, Kind::off);
  EXPECT_EQ(client.ask({.kind = Kind::switch_on})->kind, Kind::on);
  EXPECT_EQ(client.ask({.kind = Kind::lend})->kind, Kind::state);
}

TEST_F(Server, LendsTheStateToOneJobAtATimeInTheOrderAsked) {
  RawClient first(dir_.runtime());
  RawClient second(dir_.runtime());
  RawClient third(dir_.runtime());
  std::optional<Message> lent = first.ask({.kind = Kind::lend});
  ASSERT_TRUE(lent);
  EXPECT_EQ(lent->kind, Kind::state);
  EXPECT_EQ(lent->state, FilterState{});
  EXPECT_EQ(second.ask({.kind = Kind::lend})->kind, Kind::waiting);
  std::optional<Message> behind = third.ask({.kind = Kind::lend});
  EXPECT_EQ(behind->kind, Kind::waiting);
  // The id is that of the holder's process, and the clients here live in the test's own process.
  EXPECT_EQ(behind->pid, static_cast<std::uint32_t>(::getpid()));

  EXPECT_EQ(first.ask({.kind = Kind::give_back, .state = bold_state()})->kind, Kind::done);
  // Nothing was asked here: giving back makes the copy send the state to the first in the queue.
  std::optional<Message> next = second.answer();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->kind, Kind::state);
  EXPECT_EQ(next->state, bold_state());
  // Only the holder gives back: anyone else is dropped, and the holder goes on.
  EXPECT_FALSE(first.ask({.kind = Kind::give_back, .state = FilterState{}}));
  EXPECT_EQ(second.ask({.kind = Kind::give_back, .state = FilterState{}})->kind, Kind::done);
  // The second job's plain state has replaced the bold one.
  EXPECT_EQ(third.answer()->state, FilterState{});
}

TEST_F(Server, AJobThatGoesWhileItHoldsTheStateLeavesItAsLent) {
  {
    RawClient job(dir_.runtime());
    ASSERT_EQ(job.ask({.kind = Kind::lend})->kind, Kind::state);
    // Leaves a bold state in the copy, so that falling back to a default state would show at the
    // end.
    ASSERT_TRUE(job.ask({.kind = Kind::give_back, .state = bold_state()}));
  }
  RawClient waiting(dir_.runtime());
  {
    // Closes its connection at the end of this block, still holding the state, while the waiting
    // client lives on.
    RawClient dying(dir_.runtime());
    ASSERT_EQ(dying.ask({.kind = Kind::lend})->kind, Kind::state);
    ASSERT_EQ(waiting.ask({.kind = Kind::lend})->kind, Kind::waiting);
  }
  std::optional<Message> lent = waiting.answer();
  ASSERT_TRUE(lent);
  EXPECT_EQ(lent->state, bold_state());
}

TEST_F(Server, AStateThatIsNotValidIsRefusedAndTheLentOneKept) {
  RawClient job(dir_.runtime());
  ASSERT_EQ(job.ask({.kind = Kind::lend})->kind, Kind::state);
  // The state is bold as well, so taking any of it over would show in the next lending.
  Frame bad = encode({.kind = Kind::give_back, .state = bold_state()});
  bad.payload[21] = 200;  // pending bytes beyond the buffer
  ASSERT_TRUE(job.send_raw(bad));
  EXPECT_EQ(job.answer()->kind, Kind::refused);
  // Refusing ends the loan but not the connection, so the same client may borrow again.
  EXPECT_EQ(job.ask({.kind = Kind::lend})->state, FilterState{});
}

TEST_F(Server, NothingAClientSendsStopsItServingTheOthers) {
  RawClient good(dir_.runtime());
  // An unknown kind, a status and a lend request with stray payloads, and an answer's kind with a
  // state too short to decode.
  const Frame garbage[] = {{'?', {1, 2, 3}}, {'Q', {1}}, {'s', {0}}, {'L', {1}}};
  for (const Frame& frame : garbage) {
    RawClient bad(dir_.runtime());
    ASSERT_TRUE(bad.send_raw(frame));
    EXPECT_FALSE(bad.answer()) << static_cast<char>(frame.type);
  }
  RawClient twice(dir_.runtime());
  ASSERT_EQ(twice.ask({.kind = Kind::lend})->kind, Kind::state);
  EXPECT_FALSE(twice.ask({.kind = Kind::lend}));
  // Asking twice got the holder dropped, which freed the state, so this client gets it without
  // waiting.
  EXPECT_EQ(good.ask({.kind = Kind::lend})->kind, Kind::state);
}

TEST_F(Server, EndsWhenItsDirectoryGoes) {
  // No client is needed to wake the copy: its wait for requests is bounded, and it looks at the
  // directory between waits.
  std::filesystem::remove_all(dir_.runtime().path());
  EXPECT_TRUE(resident_.ends_by_itself());
}

}  // namespace
}  // namespace printfilter::resident
