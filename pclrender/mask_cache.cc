#include "pclrender/mask_cache.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace pclrender {
namespace {

constexpr std::array<unsigned char, 256> kReversed = [] {
  std::array<unsigned char, 256> table{};
  for (int b = 0; b < 256; ++b) {
    int r = 0;
    for (int bit = 0; bit < 8; ++bit) r |= (b >> bit & 1) << (7 - bit);
    table[static_cast<std::size_t>(b)] = static_cast<unsigned char>(r);
  }
  return table;
}();

// Four lanes of words, each mixed by a multiplication: several bytes a cycle. Bitmaps whose
// hashes agree are compared pixel by pixel, so the hash need only spread them.
std::size_t pixels_hash(const Bitmap& bitmap) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  std::uint64_t lanes[4] = {static_cast<std::uint64_t>(bitmap.width),
                            static_cast<std::uint64_t>(bitmap.height),
                            static_cast<std::uint64_t>(bitmap.stride), bitmap.bits.size()};
  auto mix = [](std::uint64_t lane, std::uint64_t word) {
    lane = (lane ^ word) * kMultiplier;
    return lane ^ (lane >> 29);
  };
  const unsigned char* at = bitmap.bits.data();
  std::size_t left = bitmap.bits.size();
  for (; left >= sizeof lanes; left -= sizeof lanes, at += sizeof lanes) {
    for (int i = 0; i < 4; ++i) {
      std::uint64_t word;
      std::memcpy(&word, at + i * sizeof word, sizeof word);
      lanes[i] = mix(lanes[i], word);
    }
  }
  for (int i = 0; left > 0; ++i) {
    std::uint64_t word = 0;
    std::size_t n = std::min(left, sizeof word);
    std::memcpy(&word, at, n);
    lanes[i] = mix(lanes[i], word);
    at += n;
    left -= n;
  }
  return static_cast<std::size_t>(mix(mix(mix(lanes[0], lanes[1]), lanes[2]), lanes[3]));
}

bool same_pixels(const Bitmap& a, const Bitmap& b) {
  return a.width == b.width && a.height == b.height && a.stride == b.stride && a.bits == b.bits;
}

}  // namespace

// Cairo keeps the first pixel of A1 in the low bit on a little-endian machine.
cairo_surface_t* mask_surface(const Bitmap& bitmap) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_A1, bitmap.width, bitmap.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_flush(surface);
  unsigned char* out = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  const bool low_bit_first = [] {
    std::uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
  }();
  auto row_bytes = static_cast<std::size_t>(bitmap.stride);
  for (int row = 0; row < bitmap.height; ++row) {
    const unsigned char* in = bitmap.bits.data() + static_cast<std::size_t>(row) * row_bytes;
    unsigned char* line = out + static_cast<std::ptrdiff_t>(row) * stride;
    if (low_bit_first) {
      for (std::size_t i = 0; i < row_bytes; ++i) line[i] = kReversed[in[i]];
    } else {
      std::memcpy(line, in, row_bytes);
    }
    std::memset(line + row_bytes, 0, static_cast<std::size_t>(stride) - row_bytes);
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

MaskCache::~MaskCache() {
  for (Entry& entry : entries_) cairo_surface_destroy(entry.surface);
}

cairo_surface_t* MaskCache::mask(const std::shared_ptr<const Bitmap>& bitmap) {
  if (auto known = by_address_.find(bitmap.get()); known != by_address_.end()) {
    use(known->second);
    return known->second->surface;
  }
  std::size_t hash = pixels_hash(*bitmap);
  auto [first, last] = by_pixels_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    if (same_pixels(*it->second->bitmap, *bitmap)) {
      use(it->second);
      return it->second->surface;
    }
  }
  cairo_surface_t* surface = mask_surface(*bitmap);
  std::size_t bytes = bitmap->bits.size() + sizeof(Bitmap) + sizeof(Entry);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    bytes += static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) *
             static_cast<std::size_t>(bitmap->height);
  }
  entries_.push_front({bitmap, hash, bytes, surface});
  by_address_.emplace(bitmap.get(), entries_.begin());
  by_pixels_.emplace(hash, entries_.begin());
  bytes_ += bytes;
  return surface;
}

void MaskCache::end_sheet() {
  while (bytes_ > budget_ && !entries_.empty()) {
    auto last = std::prev(entries_.end());
    by_address_.erase(last->bitmap.get());
    auto [first, end] = by_pixels_.equal_range(last->hash);
    for (auto it = first; it != end; ++it) {
      if (it->second == last) {
        by_pixels_.erase(it);
        break;
      }
    }
    bytes_ -= last->bytes;
    cairo_surface_destroy(last->surface);
    entries_.pop_back();
  }
}

}  // namespace pclrender
