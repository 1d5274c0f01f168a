#include "printfilter/resident_service.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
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
    // Looking costs a system call: while writes keep coming, once in a while is enough.
    auto next_check = std::chrono::steady_clock::now();
    for (;;) {
      if (auto now = std::chrono::steady_clock::now(); now >= next_check) {
        if (!listener_.still_bound()) break;
        next_check = now + std::chrono::milliseconds(kCheckMilliseconds);
      }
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
    std::vector<pollfd>& waiting = waiting_;
    waiting.assign(1, {listener_.fd(), POLLIN, 0});
    bool buffered = false;
    for (const auto& client : clients_) {
      waiting.push_back({client->link.fd(), POLLIN, 0});
      buffered = buffered || client->link.has_buffered();
    }
    // A request already read ahead is there whatever poll says.
    if (::poll(waiting.data(), waiting.size(), buffered ? 0 : kCheckMilliseconds) < 0) return;
    // Requests join the queue in the order their clients connected.
    for (std::size_t i = 1; i < waiting.size(); ++i) {
      Client* client = clients_[i - 1].get();
      if ((waiting[i].revents != 0 || client->link.has_buffered()) && !client->queued) {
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
    platform::Result<platform::FrameHeader> header = client.link.receive_header();
    if (!header) return false;
    if (header->type == FrameType::print) return serve_write(client, *header);
    platform::Result<std::span<const std::uint8_t>> payload =
        client.link.receive_payload(header->size);
    if (!payload) return false;
    Frame frame{header->type, header->flags, {payload->begin(), payload->end()}};
    std::vector<std::uint8_t> reply;
    switch (frame.type) {
      case FrameType::get_vector:
        if (frame.payload.size() != 1) return false;
        platform::put_u32(reply, vectors_[frame.payload[0]]);
        return answer(client, reply);
      case FrameType::set_vector: {
        if (frame.payload.size() != 5) return false;
        std::uint8_t vector = frame.payload[0];
        Handler handler = platform::get_u32(std::span(frame.payload).subspan(1));
        vectors_[vector] = handler;
        // The printer name follows the printer vector, so that printing sees on or off.
        if (vector == kPrinterVector) listener_.set_printer_name(handler == kFilterEntry).ok();
        return answer(client, reply);
      }
      case FrameType::first_byte:
        reply.push_back(platform::get_u32(frame.payload) == kFilterEntry ? kFarCall : 0);
        return answer(client, reply);
      case FrameType::identify:
        platform::put_u32(reply, static_cast<std::uint32_t>(::getpid()));
        return answer(client, reply);
      default:
        return false;
    }
  }

  // One whole write, chunk by chunk: each byte through filter_char while the printer vector
  // leads to the filter, else as it came. What the filter sends goes back to the program, whose
  // LPT1 is printer 0: the runs of the chunk that pass unchanged by name, since the program has
  // them, and the chunk's end in the same system call.
  bool serve_write(Client& client, platform::FrameHeader header) {
    for (;;) {
      if (header.type != FrameType::print) return false;
      platform::Result<std::span<const std::uint8_t>> payload =
          client.link.receive_payload(header.size);
      if (!payload) return false;
      std::span<const std::uint8_t> chunk = *payload;
      sent_.clear();
      runs_.clear();
      if (vectors_[kPrinterVector] == kFilterEntry) {
        filter_.print(chunk, sent_, runs_);
      } else if (!chunk.empty()) {
        runs_.push_back({0, 0, chunk.size()});
      }
      pieces_.clear();
      std::size_t sent_at = 0;
      std::size_t chunk_at = 0;
      for (const PassedRun& run : runs_) {
        pieces_.add_bytes(sent_.bytes().subspan(sent_at, run.output_at - sent_at));
        pieces_.add_run(run.input_at - chunk_at, run.count);
        sent_at = run.output_at;
        chunk_at = run.input_at + run.count;
      }
      pieces_.add_bytes(sent_.bytes().subspan(sent_at));
      reply_.clear();
      for (std::span<const std::uint8_t> encoded : pieces_.payloads()) {
        reply_.push_back({FrameType::output, 0, encoded});
      }
      reply_.push_back({FrameType::done, 0, kStatus});
      if (!client.link.send(reply_)) return false;
      if (header.flags & platform::kLastChunk) return true;
      platform::Result<platform::FrameHeader> next = client.link.receive_header();
      if (!next) return false;
      header = *next;
    }
  }

  static constexpr std::uint8_t kStatus[] = {kReadyStatus};

  platform::ResidentListener& listener_;
  std::map<std::uint8_t, Handler> vectors_;
  ResidentFilter filter_;
  PrinterOutput sent_;
  std::vector<PassedRun> runs_;
  platform::OutputPieces pieces_;
  std::vector<platform::OutgoingFrame> reply_;
  std::vector<std::unique_ptr<Client>> clients_;
  std::deque<Client*> queue_;
  std::vector<pollfd> waiting_;
};

}  // namespace

void serve_resident(platform::ResidentListener& listener) { Resident(listener).run(); }

}  // namespace printfilter
