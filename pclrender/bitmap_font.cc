#include "pclrender/bitmap_font.h"

namespace pclrender {
namespace {

constexpr std::size_t kHeaderBytes = 26;      // up to the height field of the font header
constexpr std::size_t kSpacingOffset = 13;    // 0 fixed, 1 proportional
constexpr std::size_t kPitchOffset = 16;      // quarter dots
constexpr std::size_t kDescriptorBytes = 16;  // of a character, format 4
constexpr unsigned char kLaserJetFormat = 4;
constexpr unsigned char kBitmapClass = 1;
constexpr int kMaxSide = 32767;  // dots: the widest or tallest character that can be drawn

int be16(std::span<const unsigned char> d, std::size_t at) { return (d[at] << 8) | d[at + 1]; }
int be16_signed(std::span<const unsigned char> d, std::size_t at) {
  int v = be16(d, at);
  return v >= 0x8000 ? v - 0x10000 : v;
}

}  // namespace

std::optional<FontHeader> parse_font_header(std::span<const unsigned char> header) {
  if (header.size() < kHeaderBytes) return std::nullopt;
  return FontHeader{be16(header, kPitchOffset) / 4.0, header[kSpacingOffset] == 1};
}

std::optional<BitmapCharacter> parse_bitmap_character(std::span<const unsigned char> data) {
  // Format, continuation, descriptor size, class, orientation, reserved, then six fields.
  if (data.size() < kDescriptorBytes || data[0] != kLaserJetFormat || data[1] != 0 ||
      data[3] != kBitmapClass) {
    return std::nullopt;
  }
  BitmapCharacter character;
  character.left = be16_signed(data, 6);
  character.top = be16_signed(data, 8);
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->width = be16(data, 10);
  bitmap->height = be16(data, 12);
  bitmap->stride = (bitmap->width + 7) / 8;
  character.advance = be16_signed(data, 14) / 4.0;
  std::size_t offset = data[2] + 2u;  // the descriptor's size counts from after the first two
  std::size_t wanted =
      static_cast<std::size_t>(bitmap->stride) * static_cast<std::size_t>(bitmap->height);
  if (offset < kDescriptorBytes || offset > data.size() || data.size() - offset < wanted ||
      bitmap->width > kMaxSide || bitmap->height > kMaxSide) {
    return std::nullopt;
  }
  bitmap->bits.assign(data.begin() + static_cast<std::ptrdiff_t>(offset),
                      data.begin() + static_cast<std::ptrdiff_t>(offset + wanted));
  character.bitmap = std::move(bitmap);
  return character;
}

}  // namespace pclrender
