#include "cups/listing_text.h"

#include <unistd.h>

#include <array>
#include <vector>

#include "cups/filter_job.h"
#include "platform/file_descriptor_io.h"

namespace cups {
namespace {

constexpr unsigned char kDelete = 0x7F;
constexpr std::size_t kChunk = 64 * 1024;
const std::string kTemporaryName = "the listing's temporary file";

// "^@" to "^_" for the bytes below 20h, "^?" for DEL: two characters each.
constexpr std::array<char, 2 * 33> kCaretPairs = [] {
  std::array<char, 2 * 33> pairs{};
  for (int byte = 0; byte < 32; ++byte) {
    pairs[2 * byte] = '^';
    pairs[2 * byte + 1] = static_cast<char>('@' + byte);
  }
  pairs[64] = '^';
  pairs[65] = '?';
  return pairs;
}();

constexpr bool keeps_its_meaning(unsigned char byte) {
  return byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
}

// Which bytes control_stand_in replaces.
constexpr std::array<bool, 256> kShownAsStandIn = [] {
  std::array<bool, 256> shown{};
  for (int byte = 0; byte < 0x20; ++byte)
    shown[byte] = !keeps_its_meaning(static_cast<unsigned char>(byte));
  shown[kDelete] = true;
  return shown;
}();

}  // namespace

std::string_view control_stand_in(unsigned char byte) {
  if (byte == kDelete) return std::string_view(&kCaretPairs[64], 2);
  if (byte >= 0x20 || keeps_its_meaning(byte)) return {};
  return std::string_view(&kCaretPairs[2 * byte], 2);
}

platform::Result<std::unique_ptr<platform::InputStream>> shown_listing_text(
    platform::InputStream& job) {
  platform::Result<int> fd = job_temporary_file();
  if (!fd) return fd.error();
  std::vector<unsigned char> shown;
  shown.reserve(2 * kChunk);
  platform::Result<void> written;
  for (;;) {
    std::span<const unsigned char> bytes = job.available();
    if (bytes.empty()) break;
    bytes = bytes.first(std::min(bytes.size(), kChunk));
    shown.clear();
    // Runs of text are copied whole; a chunk without control characters is written as it is.
    const unsigned char* run = bytes.data();
    const unsigned char* end = run + bytes.size();
    for (const unsigned char* at = run; at < end; ++at) {
      if (!kShownAsStandIn[*at]) continue;
      shown.insert(shown.end(), run, at);
      std::string_view stand_in = control_stand_in(*at);
      shown.insert(shown.end(), stand_in.begin(), stand_in.end());
      run = at + 1;
    }
    std::span<const unsigned char> out = bytes;
    if (run != bytes.data()) {
      shown.insert(shown.end(), run, end);
      out = shown;
    }
    written = platform::write_all(*fd, out, kTemporaryName);
    job.consume(bytes.size());
    if (!written) break;
  }
  if (job.failed() || !written) {
    ::close(*fd);
    return job.failed() ? *job.error() : written.error();
  }
  return read_temporary_file(*fd, platform::StreamMode::binary);
}

}  // namespace cups
