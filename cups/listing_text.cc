#include "cups/listing_text.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cups/filter_job.h"
#include "platform/file_descriptor_io.h"

namespace cups {
namespace {

constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kControlZ = 0x1A;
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

// Whether any of the eight bytes of `word` is below 20h or is DEL: the bytes that may need a
// stand-in (tab, LF, CR and FF among them, which the caller tells apart).
constexpr bool may_hold_control(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighBits;
  std::uint64_t deletes = word ^ (kOnes * kDelete);
  std::uint64_t is_delete = (deletes - kOnes) & ~deletes & kHighBits;
  return (below_space | is_delete) != 0;
}

}  // namespace

std::string_view control_stand_in(unsigned char byte) {
  if (byte == kDelete) return std::string_view(&kCaretPairs[64], 2);
  if (byte >= 0x20 || keeps_its_meaning(byte)) return {};
  return std::string_view(&kCaretPairs[2 * byte], 2);
}

platform::Result<ShownText> shown_listing_text(platform::InputStream& job) {
  auto fd = job_temporary_file();
  if (!fd) return fd.error();
  std::vector<unsigned char> shown;
  shown.reserve(2 * kChunk);
  platform::Result<void> written;
  std::uint64_t offset = 0;  // of the chunk in the job
  std::optional<ShownText::CutShort> cut_short;
  while (!cut_short) {
    std::span<const unsigned char> bytes = job.available();
    if (bytes.empty()) break;
    bytes = bytes.first(std::min(bytes.size(), kChunk));
    std::size_t consumed = bytes.size();
    if (const void* end = std::memchr(bytes.data(), kControlZ, bytes.size())) {
      std::size_t text = static_cast<const unsigned char*>(end) - bytes.data();
      cut_short = ShownText::CutShort{offset + text, bytes.size() - text - 1};
      bytes = bytes.first(text);
    }
    shown.clear();
    // Runs of text are copied whole; a chunk without control characters is written as it is.
    const unsigned char* run = bytes.data();
    const unsigned char* end = run + bytes.size();
    for (const unsigned char* at = run; at < end;) {
      // Eight bytes at a time past text; a word that may hold a control byte, byte by byte.
      const unsigned char* word_end = at + 1;
      if (end - at >= 8) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        word_end = at + 8;
        if (!may_hold_control(word)) {
          at = word_end;
          continue;
        }
      }
      for (; at < word_end; ++at) {
        if (!kShownAsStandIn[*at]) continue;
        shown.insert(shown.end(), run, at);
        std::string_view stand_in = control_stand_in(*at);
        shown.insert(shown.end(), stand_in.begin(), stand_in.end());
        run = at + 1;
      }
    }
    std::span<const unsigned char> out = bytes;
    if (run != bytes.data()) {
      shown.insert(shown.end(), run, end);
      out = shown;
    }
    written = platform::write_all(fd->get(), out, kTemporaryName);
    job.consume(consumed);
    offset += consumed;
    if (!written) break;
  }
  // What follows the 1Ah is counted, not kept.
  while (cut_short && written) {
    std::span<const unsigned char> rest = job.available();
    if (rest.empty()) break;
    cut_short->bytes_after += rest.size();
    job.consume(rest.size());
  }
  if (job.failed() || !written) {
    return job.failed() ? *job.error() : written.error();
  }
  auto text = read_temporary_file(std::move(*fd), platform::StreamMode::binary);
  if (!text) return text.error();
  if (cut_short && cut_short->bytes_after == 0) cut_short.reset();  // the DOS file's own end
  return ShownText{std::move(*text), cut_short};
}

}  // namespace cups
