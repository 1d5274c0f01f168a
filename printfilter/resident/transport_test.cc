/*
 * Tests the transport over real sockets in a runtime directory, with both ends held by the one
 * test thread. That works because a connection waits in the listener's queue until accept, and
 * small sends fit in the socket's buffer until they are read.
 */
#include "printfilter/resident/transport.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "printfilter/resident/test_resident.h"

namespace printfilter::resident {
namespace {

// GoogleTest builds a new fixture for each test, so no socket name is carried from one to the
// next.
class Transport : public ::testing::Test {
 protected:
  testing::TestRuntimeDir dir_;
};

TEST_F(Transport, FramesGoBothWaysAndNameTheirPeer) {
  platform::Result<Listener> listener = Listener::listen(dir_.runtime());
  ASSERT_TRUE(listener);
  platform::Result<Connection> client = connect_resident(dir_.runtime());
  ASSERT_TRUE(client);
  platform::Result<Connection> server = listener->accept();
  ASSERT_TRUE(server);
  EXPECT_EQ(client->peer(), ::getpid());
  EXPECT_EQ(server->peer(), ::getpid());

  // Empty, largest and one-byte payloads make 3 + 515 + 4 = 522 bytes. One read can bring them
  // all, so this also checks that frames are split apart in order.
  const Frame sent[] = {{'a', {}}, {'b', std::vector<std::uint8_t>(kMaxPayload, 0x7C)}, {'c', {1}}};
  for (const Frame& frame : sent) ASSERT_TRUE(client->send(frame));
  for (const Frame& frame : sent) {
    platform::Result<std::optional<Frame>> got = server->receive(1000);
    ASSERT_TRUE(got && *got);
    EXPECT_EQ(**got, frame);
  }
  ASSERT_TRUE(server->send({'d', {9}}, Connection::Waiting::no));
  platform::Result<std::optional<Frame>> answer = client->receive(1000);
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ(**answer, (Frame{'d', {9}}));
  // Nothing more: the wait ends with nothing; the peer's end is an error.
  platform::Result<std::optional<Frame>> none = client->receive(10);
  // A timeout is a successful Result holding an empty optional, unlike the failed Result at the
  // peer's end below.
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  *server = Connection(-1, "", 0);
  EXPECT_FALSE(client->receive(1000));
}

TEST_F(Transport, AFrameTooLargeOrCutShortIsNoFrame) {
  platform::Result<Listener> listener = Listener::listen(dir_.runtime());
  ASSERT_TRUE(listener);
  platform::Result<Connection> client = connect_resident(dir_.runtime());
  ASSERT_TRUE(client);
  platform::Result<Connection> server = listener->accept();
  ASSERT_TRUE(server);
  // Raw bytes: a header that promises more than it brings, then one too large.
  const std::uint8_t cut[] = {'a', 4, 0, 1, 2};
  ASSERT_EQ(::send(client->fd(), cut, sizeof cut, 0), static_cast<ssize_t>(sizeof cut));
  ::usleep(10000);
  ASSERT_TRUE(server->read_available());
  platform::Result<std::optional<Frame>> partial = server->take_frame();
  ASSERT_TRUE(partial);
  EXPECT_FALSE(*partial);
  // 3 and 4 complete the four bytes promised to 'a'. The next header gives 'b' a length of 0xFFFF,
  // 65535, far over the limit of 512.
  const std::uint8_t rest_and_huge[] = {3, 4, 'b', 0xFF, 0xFF};
  ASSERT_EQ(::send(client->fd(), rest_and_huge, sizeof rest_and_huge, 0),
            static_cast<ssize_t>(sizeof rest_and_huge));
  ::usleep(10000);
  ASSERT_TRUE(server->read_available());
  platform::Result<std::optional<Frame>> whole = server->take_frame();
  ASSERT_TRUE(whole && *whole);
  EXPECT_EQ(**whole, (Frame{'a', {1, 2, 3, 4}}));
  // The header is enough to fail: none of the promised payload was sent.
  EXPECT_FALSE(server->take_frame());
}

TEST_F(Transport, TheListenerKnowsWhenItsNameIsGone) {
  platform::Result<Listener> listener = Listener::listen(dir_.runtime());
  ASSERT_TRUE(listener);
  EXPECT_TRUE(listener->still_bound());
  // A second copy's socket under the same name is not this one's.
  ASSERT_EQ(::unlinkat(dir_.runtime().fd(), kResidentSocket, 0), 0);
  EXPECT_FALSE(listener->still_bound());
  platform::Result<Listener> other = Listener::listen(dir_.runtime());
  ASSERT_TRUE(other);
  // The name is a socket again, but its inode is the other listener's, so remove_name must leave
  // it alone.
  EXPECT_FALSE(listener->still_bound());
  listener->remove_name();
  EXPECT_TRUE(other->still_bound());
}

TEST_F(Transport, ConnectingWhereNothingListensFails) {
  EXPECT_FALSE(connect_resident(dir_.runtime()));
  // An ordinary file under the name is turned down by its type, before any connect.
  platform::testing::write_file(dir_.runtime().through_descriptor(kResidentSocket), "not a socket");
  EXPECT_FALSE(connect_resident(dir_.runtime()));
}

}  // namespace
}  // namespace printfilter::resident
