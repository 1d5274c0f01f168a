#include "picprint/picture_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

namespace picprint {
namespace {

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

HeaderResult PictureReader::recognise() {
  position_ += input_.read(window_);

  HeaderResult result;
  if (input_.failed()) {
    result.status = HeaderStatus::read_failed;
    return result;
  }
  if (std::memcmp(&window_[65], "PNT", 3) == 0 || is_version(&window_[128])) {
    result.skip_count = kWithTransferHeader;
  } else if (is_version(&window_[0])) {
    result.skip_count = kBarePicture;
  } else {
    result.status = HeaderStatus::unknown_layout;
    return result;
  }
  result.status = HeaderStatus::recognised;
  return result;
}

HeaderResult PictureReader::skip(const HeaderResult& recognised) {
  HeaderResult result = recognised;
  const auto target = static_cast<std::uint64_t>(result.skip_count);
  platform::Result<void> seek = input_.seek(target);
  if (seek) {
    position_ = target;
    return result;
  }
  if (seek.error().code != ESPIPE) {
    result.status = HeaderStatus::seek_failed;
    result.error = seek.error();
    return result;
  }
  // A pipe: the headers are read and dropped. A picture that ends inside them ends there.
  std::array<unsigned char, kBarePicture> scratch;
  while (position_ < target) {
    std::size_t want = std::min<std::uint64_t>(scratch.size(), target - position_);
    std::size_t got = input_.read(std::span(scratch).first(want));
    position_ += got;
    if (got < want) break;
  }
  if (input_.failed()) result.status = HeaderStatus::read_failed;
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

PictureTitle PictureReader::read_title() const {
  // The transfer header's name: a length byte at place 1, the name after it. Both lie in the
  // first bytes, which were kept; places past the end of the file hold zero.
  PictureTitle title;
  title.length = std::min<std::size_t>(window_[1], kMaxTitle);
  auto text = window_.begin() + 2;
  auto end = std::find(text, text + static_cast<std::ptrdiff_t>(title.length), 0);
  title.text.assign(text, end);
  return title;
}

}  // namespace picprint
