#include "printfilter/resident_service.h"

#include <poll.h>
#include <unistd.h>

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "printfilter/resident_filter.h"

namespace printfilter {
namespace {

using platform::Frame;
using platform::FrameType;
using platform::ResidentLink;

// How often the copy looks whether its name is still there.
constexpr int kCheckMilliseconds = 250;
// A client that stops halfway through a frame is dropped after this long.
constexpr int kClientTimeoutSeconds = 30;

struct Client {
  ResidentLink link;
  bool queued = false;
};

class Resident {
 public:
  explicit Resident(platform::ResidentListener& listener) : listener_(listener) {
    vectors_[kPrinterVector] = kStraightToPrinter;
    vectors_[kFilterVector] = kNoHandler;
  }

  void run() {
    while (listener_.still_bound()) {
      wait_for_requests();
      while (!queue_.empty()) {
        Client* client = queue_.front();
        queue_.pop_front();
        client->queued = false;
        if (!serve(*client)) drop(client);
      }
    }
    listener_.remove_names();
  }

 private:
  void wait_for_requests() {
    std::vector<pollfd> waiting{{listener_.fd(), POLLIN, 0}};
    for (const auto& client : clients_) waiting.push_back({client->link.fd(), POLLIN, 0});
    if (::poll(waiting.data(), waiting.size(), kCheckMilliseconds) <= 0) return;
    // Requests join the queue in the order their clients connected.
    for (std::size_t i = 1; i < waiting.size(); ++i) {
      Client* client = clients_[i - 1].get();
      if (waiting[i].revents != 0 && !client->queued) {
        client->queued = true;
        queue_.push_back(client);
      }
    }
    if (waiting[0].revents & POLLIN) {
      platform::Result<ResidentLink> link = listener_.accept();
      if (link) {
        link->set_timeout(kClientTimeoutSeconds);
        clients_.push_back(std::make_unique<Client>(Client{std::move(*link)}));
      }
    }
  }

  void drop(Client* client) {
    std::erase_if(clients_, [client](const auto& held) { return held.get() == client; });
  }

  bool answer(Client& client, std::span<const std::uint8_t> payload) {
    return client.link.send(FrameType::answer, 0, payload).ok();
  }

  bool serve(Client& client) {
    platform::Result<Frame> frame = client.link.receive();
    if (!frame) return false;
    std::vector<std::uint8_t> reply;
    switch (frame->type) {
      case FrameType::print:
        return serve_write(client, std::move(*frame));
      case FrameType::get_vector:
        if (frame->payload.size() != 1) return false;
        platform::put_u32(reply, vectors_[frame->payload[0]]);
        return answer(client, reply);
      case FrameType::set_vector: {
        if (frame->payload.size() != 5) return false;
        std::uint8_t vector = frame->payload[0];
        Handler handler = platform::get_u32(std::span(frame->payload).subspan(1));
        vectors_[vector] = handler;
        // The printer name follows the printer vector, so that printing sees on or off.
        if (vector == kPrinterVector) listener_.set_printer_name(handler == kFilterEntry).ok();
        return answer(client, reply);
      }
      case FrameType::first_byte:
        reply.push_back(platform::get_u32(frame->payload) == kFilterEntry ? kFarCall : 0);
        return answer(client, reply);
      case FrameType::identify:
        platform::put_u32(reply, static_cast<std::uint32_t>(::getpid()));
        return answer(client, reply);
      default:
        return false;
    }
  }

  // One whole write, chunk by chunk: each byte through filter_char while the printer vector
  // leads to the filter, else as it came; what the filter sends goes back to the program, whose
  // LPT1 is printer 0.
  bool serve_write(Client& client, Frame frame) {
    for (;;) {
      if (frame.type != FrameType::print) return false;
      sent_.clear();
      if (vectors_[kPrinterVector] == kFilterEntry) {
        filter_.print(frame.payload, sent_);
      } else {
        sent_.send_to_printer(frame.payload);
      }
      std::span<const std::uint8_t> bytes = sent_.bytes();
      while (!bytes.empty()) {
        std::span<const std::uint8_t> piece = bytes.first(std::min(bytes.size(), platform::kMaxPayload));
        if (!client.link.send(FrameType::data, 0, piece)) return false;
        bytes = bytes.subspan(piece.size());
      }
      const std::uint8_t status[] = {kReadyStatus};
      if (!client.link.send(FrameType::done, 0, status)) return false;
      if (frame.flags & platform::kLastChunk) return true;
      platform::Result<Frame> next = client.link.receive();
      if (!next) return false;
      frame = std::move(*next);
    }
  }

  platform::ResidentListener& listener_;
  std::map<std::uint8_t, Handler> vectors_;
  ResidentFilter filter_;
  PrinterOutput sent_;
  std::vector<std::unique_ptr<Client>> clients_;
  std::deque<Client*> queue_;
};

}  // namespace

void serve_resident(platform::ResidentListener& listener) { Resident(listener).run(); }

}  // namespace printfilter
