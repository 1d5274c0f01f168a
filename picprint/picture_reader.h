#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/input_stream.h"
#include "platform/result.h"

namespace picprint {

inline constexpr std::size_t kRowBytes = 72;  // 576 pixels, most significant bit leftmost
inline constexpr int kPictureRows = 720;
inline constexpr std::size_t kMaxTitle = 72;

// One scan line; a 1 bit is a black pixel.
using PictureRow = std::array<unsigned char, kRowBytes>;

enum class HeaderStatus {
  recognised,      // the input stands at the first packed scan line
  unknown_layout,  // neither a transfer header nor a bare picture
  seek_failed,     // see HeaderResult::error
};

struct HeaderResult {
  HeaderStatus status = HeaderStatus::unknown_layout;
  std::int32_t skip_count = 0;  // 640 behind a transfer header, 512 for a bare picture
  std::optional<platform::Error> error;
};

enum class RowStatus {
  complete,     // all 72 bytes filled
  input_ended,  // the input ended where a code or literal byte was due; the row is incomplete
  broken,       // the input ended where the byte of a repeat run was due: the picture is unusable
};

struct PictureTitle {
  std::size_t length = 0;  // the length byte, at most 72; the title is centred by it
  std::string text;        // up to `length` bytes, cut at the first zero byte
};

// Reads one picture file: recognises its layout, decodes its scan lines and gives its title.
// Calling order: skip_header once, read_row until it does not return `complete` (at most 720
// times), then read_title when a title is wanted.
class PictureReader {
 public:
  explicit PictureReader(platform::InputStream& input) : input_(input) {}

  // Bytes of the file beyond its end count as zero while the layout is recognised.
  HeaderResult skip_header();
  RowStatus read_row(PictureRow& row);
  // Moves the input back into the header; no row may be read after it.
  PictureTitle read_title();

  // Bytes from the start of the file to the input's current place.
  std::uint64_t position() const { return position_; }

 private:
  int get();

  platform::InputStream& input_;
  std::uint64_t position_ = 0;
};

}  // namespace picprint
