#include "platform/resident_printing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/resident_link.h"
#include "platform/runtime_dir.h"

namespace platform {
namespace {

// Long enough for the resident copy to serve the writes queued before ours.
constexpr int kAnswerTimeoutSeconds = 30;

// The connection kept from one write to the next, for the socket it was made to.
struct CachedLink {
  std::optional<ResidentLink> link;
  pid_t owner = 0;
  dev_t device = 0;
  ino_t inode = 0;
};

CachedLink& cached() {
  static CachedLink link;
  return link;
}

// LPT1, opened the first time a program that prints elsewhere needs it.
Result<PrinterPort*> first_printer(PrinterPort& port) {
  if (port.printer() == 0) return &port;
  static std::unique_ptr<PrinterPort> lpt1;
  if (!lpt1) {
    Result<std::unique_ptr<PrinterPort>> opened = open_printer_port(0);
    if (!opened) return opened.error();
    lpt1 = std::move(*opened);
  }
  return lpt1.get();
}

// The link to the filter if it is on now: one lstat when it is not.
ResidentLink* filter_if_on() {
  CachedLink& cache = cached();
  Result<std::string> dir = open_runtime_dir(CreateDir::no);
  struct stat info {};
  if (!dir || ::lstat((*dir + "/" + kPrinterSocket).c_str(), &info) != 0 ||
      !S_ISSOCK(info.st_mode)) {
    cache.link.reset();
    return nullptr;
  }
  if (cache.link && cache.owner == ::getpid() && cache.device == info.st_dev &&
      cache.inode == info.st_ino) {
    return &*cache.link;
  }
  cache.link.reset();
  Result<ResidentLink> link = connect_resident(*dir, kPrinterSocket);
  if (!link) return nullptr;
  link->set_timeout(kAnswerTimeoutSeconds);
  cache = CachedLink{std::move(*link), ::getpid(), info.st_dev, info.st_ino};
  return &*cache.link;
}

// Sends the write chunk by chunk and collects everything the filter sends for it. False when
// the resident copy went away on the way.
bool filter_write(ResidentLink& link, std::span<const unsigned char> bytes,
                  std::vector<unsigned char>& produced) {
  do {
    std::span<const unsigned char> chunk = bytes.first(std::min(bytes.size(), kMaxPayload));
    bytes = bytes.subspan(chunk.size());
    if (!link.send(FrameType::print, bytes.empty() ? kLastChunk : 0, chunk)) return false;
    for (;;) {
      Result<Frame> frame = link.receive();
      if (!frame) return false;
      if (frame->type == FrameType::done) break;
      if (frame->type != FrameType::data) return false;
      produced.insert(produced.end(), frame->payload.begin(), frame->payload.end());
    }
  } while (!bytes.empty());
  return true;
}

}  // namespace

Result<std::size_t> print_through_resident(PrinterPort& port,
                                           std::span<const unsigned char> bytes) {
  if (bytes.empty()) return std::size_t{0};
  ResidentLink* link = filter_if_on();
  if (!link) return std::size_t{0};
  std::vector<unsigned char> produced;
  if (!filter_write(*link, bytes, produced)) {
    // Gone: nothing it sent for this write has reached the printer, so all of it goes straight.
    cached().link.reset();
    return std::size_t{0};
  }
  Result<PrinterPort*> printer = first_printer(port);
  if (!printer) return printer.error();
  if (Result<void> sent = (*printer)->send(produced); !sent) return sent.error();
  return bytes.size();
}

}  // namespace platform
