#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/input_stream.h"
#include "platform/result.h"
#include "printerfacts/framed_picture.h"

namespace picprint {

// 576 pixels, most significant bit leftmost.
inline constexpr std::size_t kRowBytes = printerfacts::kPictureDotsAcross / 8;
inline constexpr int kPictureRows = printerfacts::kPictureRows;
inline constexpr std::size_t kMaxTitle = 72;

// One scan line; a 1 bit is a black pixel.
using PictureRow = std::array<unsigned char, kRowBytes>;

enum class HeaderStatus {
  recognised,      // the input stands at the first packed scan line
  unknown_layout,  // neither a transfer header nor a bare picture
  seek_failed,     // see HeaderResult::error
  read_failed,     // the input broke off with a read error (InputStream::error)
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
// Calling order: skip_header (or recognise, then skip) once, read_row until it does not return
// `complete` (at most 720 times), then read_title when a title is wanted. The input need not
// seek: a pipe is read forward past the headers, and the title is kept from the first bytes.
class PictureReader {
 public:
  explicit PictureReader(platform::InputStream& input) : input_(input) {}

  // Reads the first bytes and tells the layout, without moving past the headers yet. Bytes of
  // the file beyond its end count as zero.
  HeaderResult recognise();
  // Moves to the first packed scan line of a recognised picture: seeks, or reads forward where
  // the input cannot seek.
  HeaderResult skip(const HeaderResult& recognised);
  HeaderResult skip_header() {
    HeaderResult layout = recognise();
    return layout.status == HeaderStatus::recognised ? skip(layout) : layout;
  }
  RowStatus read_row(PictureRow& row);
  // The title from the first bytes of the file.
  PictureTitle read_title() const;

  // Bytes from the start of the file to the input's current place.
  std::uint64_t position() const { return position_; }

 private:
  int get();

  static constexpr std::size_t kWindow = 132;  // what recognition looks at

  platform::InputStream& input_;
  std::uint64_t position_ = 0;
  std::array<unsigned char, kWindow> window_{};
};

}  // namespace picprint
