#include "printfilter/resident/server.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include "printfilter/resident/messages.h"

namespace printfilter::resident {
namespace {

// How often the copy looks whether its directory and its name are still there.
constexpr int kCheckMilliseconds = 250;
// Connections beyond this many are closed at once.
constexpr std::size_t kMaxClients = 256;
// Connections taken at most between two looks at the clients.
constexpr int kAcceptsPerRound = 64;

using Clock = std::chrono::steady_clock;

class Resident {
 public:
  Resident(Listener& listener, const RuntimeDir& dir) : listener_(listener), dir_(dir) {
    reset_filter(state_);
  }

  void run() {
    while (!dir_.removed() && listener_.still_bound()) {
      wait_for_requests();
    }
    listener_.remove_name();
  }

 private:
  void wait_for_requests() {
    bool accepting = Clock::now() >= accept_again_;
    int timeout = kCheckMilliseconds;
    if (!accepting) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(accept_again_ - Clock::now());
      timeout = std::clamp(static_cast<int>(left.count()), 0, kCheckMilliseconds);
    }
    // A negative descriptor is left out of the poll.
    waiting_.assign(1, {accepting ? listener_.fd() : -1, POLLIN, 0});
    for (const auto& client : clients_) waiting_.push_back({client->fd(), POLLIN, 0});
    if (::poll(waiting_.data(), waiting_.size(), timeout) <= 0) return;
    std::vector<Connection*> ready;
    for (std::size_t i = 1; i < waiting_.size(); ++i) {
      if (waiting_[i].revents != 0) ready.push_back(clients_[i - 1].get());
    }
    for (Connection* client : ready) {
      // Serving one may have dropped another.
      if (!is_client(client)) continue;
      if (!serve(*client)) drop(client);
    }
    if (waiting_[0].revents & POLLIN) accept_clients();
  }

  bool is_client(const Connection* client) const {
    return std::ranges::any_of(clients_,
                               [client](const auto& kept) { return kept.get() == client; });
  }

  void accept_clients() {
    for (int round = 0; round < kAcceptsPerRound; ++round) {
      platform::Result<Connection> client = listener_.accept();
      if (!client) {
        int code = client.error().code;
        if (code == EAGAIN || code == EWOULDBLOCK) return;  // none left
        if (lacks_resources(code)) {
          // The connection waits in the queue until a client goes or the next check, while the
          // copy serves the clients it has.
          accept_again_ = Clock::now() + std::chrono::milliseconds(kCheckMilliseconds);
          return;
        }
        continue;  // a peer of another user turned away, or one that went at once
      }
      if (clients_.size() >= kMaxClients) continue;  // closed as it goes
      clients_.push_back(std::make_unique<Connection>(std::move(*client)));
    }
  }

  // Takes every request that has come; false when the client has gone or misbehaved.
  bool serve(Connection& client) {
    platform::Result<bool> open = client.read_available();
    for (;;) {
      platform::Result<std::optional<Frame>> frame = client.take_frame();
      if (!frame) return false;
      if (!*frame) break;
      std::optional<Message> request = decode(**frame);
      if (!request && (*frame)->type == static_cast<std::uint8_t>(Kind::give_back)) {
        if (!refuse(client)) return false;
        continue;
      }
      if (!request || !handle(client, *request)) return false;
    }
    return open && *open;
  }

  bool answer(Connection& client, const Message& message) {
    return client.send(encode(message), Connection::Waiting::no).ok();
  }

  bool handle(Connection& client, const Message& request) {
    switch (request.kind) {
      case Kind::status:
        return answer(client, {.kind = on_ ? Kind::on : Kind::off});
      case Kind::switch_on:
      case Kind::switch_off:
        // Whole at once: the jobs that wait find the filter as it now is when their turn comes.
        on_ = request.kind == Kind::switch_on;
        return answer(client, {.kind = on_ ? Kind::on : Kind::off});
      case Kind::lend:
        return lend(client);
      case Kind::give_back:
        return take_back(client, request.state);
      default:
        return false;
    }
  }

  bool lend(Connection& client) {
    // One request at a time from a client: asking again while waiting or holding is an error.
    if (holder_ == &client || std::ranges::find(queue_, &client) != queue_.end()) return false;
    if (!on_) return answer(client, {.kind = Kind::off});
    if (holder_) {
      queue_.push_back(&client);
      return answer(client,
                    {.kind = Kind::waiting, .pid = static_cast<std::uint32_t>(holder_->peer())});
    }
    holder_ = &client;
    return answer(client, {.kind = Kind::state, .state = state_});
  }

  bool take_back(Connection& client, const FilterState& state) {
    if (holder_ != &client) return false;
    holder_ = nullptr;
    // decode() lets through only a state that the filter could have reached.
    state_ = state;
    bool answered = answer(client, {.kind = Kind::done});
    lend_to_next();
    return answered;
  }

  // A state given back that the filter could not have reached: the lent one is kept.
  bool refuse(Connection& client) {
    if (holder_ != &client) return false;
    holder_ = nullptr;
    bool answered = answer(client, {.kind = Kind::refused});
    lend_to_next();
    return answered;
  }

  void lend_to_next() {
    while (!holder_ && !queue_.empty()) {
      Connection* next = queue_.front();
      queue_.pop_front();
      if (on_) holder_ = next;
      if (!answer(*next, on_ ? Message{.kind = Kind::state, .state = state_}
                             : Message{.kind = Kind::off})) {
        drop(next);
      }
    }
  }

  // A client that goes while it holds the state leaves the state as it was lent.
  void drop(Connection* client) {
    std::erase(queue_, client);
    bool held = holder_ == client;
    if (held) holder_ = nullptr;
    std::erase_if(clients_, [client](const auto& kept) { return kept.get() == client; });
    // Its descriptor is free for a connection that waits.
    accept_again_ = {};
    if (held) lend_to_next();
  }

  Listener& listener_;
  const RuntimeDir& dir_;
  // A copy starts with its filter on: installing is one step.
  bool on_ = true;
  FilterState state_;
  std::vector<std::unique_ptr<Connection>> clients_;
  Connection* holder_ = nullptr;
  std::deque<Connection*> queue_;
  std::vector<pollfd> waiting_;
  Clock::time_point accept_again_{};
};

}  // namespace

void serve_resident(Listener& listener, const RuntimeDir& dir) { Resident(listener, dir).run(); }

}  // namespace printfilter::resident
