#include "platform/resident_printing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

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
  std::string printer_name;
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

// The link to the filter if it is on now. While the name leads to the socket of the link
// kept, one lstat says so; the directory was checked when the link was made.
ResidentLink* filter_if_on() {
  CachedLink& cache = cached();
  struct stat info {};
  if (cache.link && cache.owner == ::getpid() && ::lstat(cache.printer_name.c_str(), &info) == 0 &&
      S_ISSOCK(info.st_mode) && cache.device == info.st_dev && cache.inode == info.st_ino) {
    return &*cache.link;
  }
  cache.link.reset();
  Result<std::string> dir = open_runtime_dir(CreateDir::no);
  if (!dir) return nullptr;
  std::string printer_name = *dir + "/" + kPrinterSocket;
  if (::lstat(printer_name.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return nullptr;
  Result<ResidentLink> link = connect_resident(*dir, kPrinterSocket);
  if (!link) return nullptr;
  link->set_timeout(kAnswerTimeoutSeconds);
  cache = CachedLink{std::move(*link), ::getpid(), info.st_dev, info.st_ino,
                     std::move(printer_name)};
  return &*cache.link;
}

// What the filter sends for one write, kept from write to write so that its memory is used
// again: filled in place, never cleared byte by byte.
class Produced {
 public:
  unsigned char* extend(std::size_t count) {
    if (capacity_ - size_ < count) {
      std::size_t capacity = std::max(2 * capacity_, size_ + count);
      auto bigger = std::make_unique_for_overwrite<unsigned char[]>(capacity);
      if (size_ > 0) std::memcpy(bigger.get(), bytes_.get(), size_);
      bytes_ = std::move(bigger);
      capacity_ = capacity;
    }
    unsigned char* at = bytes_.get() + size_;
    size_ += count;
    return at;
  }
  std::span<const unsigned char> bytes() const { return {bytes_.get(), size_}; }
  void clear() { size_ = 0; }

 private:
  std::unique_ptr<unsigned char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Sends the write chunk by chunk and collects everything the filter sends for it. False when
// the resident copy went away on the way, or answered out of turn.
bool filter_write(ResidentLink& link, std::span<const unsigned char> bytes, Produced& produced) {
  do {
    std::span<const unsigned char> chunk = bytes.first(std::min(bytes.size(), kMaxPayload));
    bytes = bytes.subspan(chunk.size());
    if (!link.send(FrameType::print, bytes.empty() ? kLastChunk : 0, chunk)) return false;
    std::size_t chunk_at = 0;
    for (;;) {
      Result<FrameHeader> header = link.receive_header();
      if (!header) return false;
      Result<std::span<const std::uint8_t>> payload = link.receive_payload(header->size);
      if (!payload) return false;
      if (header->type == FrameType::done) break;  // its payload: the printer status, not looked at
      if (header->type != FrameType::output) return false;
      std::span<const std::uint8_t> pieces = *payload;
      while (!pieces.empty()) {
        std::span<const std::uint8_t> piece;
        if (!take_output_piece(pieces, chunk, chunk_at, piece)) return false;
        if (!piece.empty()) std::memcpy(produced.extend(piece.size()), piece.data(), piece.size());
      }
    }
  } while (!bytes.empty());
  return true;
}

}  // namespace

Result<bool> print_through_resident(PrinterPort& port, std::span<const unsigned char> bytes) {
  if (bytes.empty()) return false;
  ResidentLink* link = filter_if_on();
  if (!link) return false;
  static Produced produced;
  produced.clear();
  if (!filter_write(*link, bytes, produced)) {
    // Gone: nothing it sent for this write has reached the printer, so all of it goes straight.
    cached().link.reset();
    return false;
  }
  Result<PrinterPort*> printer = first_printer(port);
  if (!printer) return printer.error();
  if (Result<void> sent = (*printer)->send(produced.bytes()); !sent) return sent.error();
  return true;
}

}  // namespace platform
