#include "picprint/picture_reader.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace picprint {
namespace {

constexpr std::size_t kWindow = 132;  // what recognition looks at
constexpr std::int32_t kWithTransferHeader = 640;
constexpr std::int32_t kBarePicture = 512;

bool is_version(const unsigned char* bytes) {
  return bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && (bytes[3] == 2 || bytes[3] == 3);
}

}  // namespace

int PictureReader::get() {
  int c = input_.get();
  if (c != platform::InputStream::kEnd) ++position_;
  return c;
}

HeaderResult PictureReader::skip_header() {
  std::array<unsigned char, kWindow> window{};
  position_ += input_.read(window);

  HeaderResult result;
  if (std::memcmp(&window[65], "PNT", 3) == 0 || is_version(&window[128])) {
    result.skip_count = kWithTransferHeader;
  } else if (is_version(&window[0])) {
    result.skip_count = kBarePicture;
  } else {
    result.status = HeaderStatus::unknown_layout;
    return result;
  }
  if (platform::Result<void> seek = input_.seek(static_cast<std::uint64_t>(result.skip_count));
      !seek) {
    result.status = HeaderStatus::seek_failed;
    result.error = seek.error();
    return result;
  }
  position_ = static_cast<std::uint64_t>(result.skip_count);
  result.status = HeaderStatus::recognised;
  return result;
}

// PackBits, one scan line at a time: a literal run that reaches past the row's end leaves its
// rest in the input, to be read as codes; repeat copies past the row's end are dropped, and the
// code 128 repeats 129 times.
RowStatus PictureReader::read_row(PictureRow& row) {
  std::size_t fill = 0;
  while (fill < kRowBytes) {
    int code = get();
    if (code == platform::InputStream::kEnd) return RowStatus::input_ended;
    if (code < 128) {
      std::size_t run = std::min<std::size_t>(static_cast<std::size_t>(code) + 1, kRowBytes - fill);
      std::size_t got = input_.read(std::span(row).subspan(fill, run));
      position_ += got;
      if (got < run) return RowStatus::input_ended;
      fill += run;
    } else {
      int value = get();
      if (value == platform::InputStream::kEnd) return RowStatus::broken;
      std::size_t run =
          std::min<std::size_t>(257 - static_cast<std::size_t>(code), kRowBytes - fill);
      std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(fill), run,
                  static_cast<unsigned char>(value));
      fill += run;
    }
  }
  return RowStatus::complete;
}

PictureTitle PictureReader::read_title() {
  PictureTitle title;
  if (!input_.seek(1)) return title;
  position_ = 1;
  int length = get();
  if (length == platform::InputStream::kEnd) return title;
  title.length = std::min<std::size_t>(static_cast<std::size_t>(length), kMaxTitle);
  std::array<unsigned char, kMaxTitle> bytes{};
  std::size_t got = input_.read(std::span(bytes).first(title.length));
  position_ += got;
  auto end = std::find(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(got), 0);
  title.text.assign(bytes.begin(), end);
  return title;
}

}  // namespace picprint
