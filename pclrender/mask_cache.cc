/*
 * Converts packed 1-bit bitmaps to cairo A1 surfaces and keeps them for reuse. mask() looks for a
 * bitmap by address, then by a hash of its pixels confirmed by a full comparison, and converts it
 * only when both fail. Both indexes point into one list, where a hit moves its entry to the front,
 * so that trim() can drop entries from the back. mask() itself evicts nothing: the caller has to
 * call trim() to bring memory back to the budget, and surfaces handed out before that call may go
 * with it.
 */
#include "pclrender/mask_cache.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace pclrender {
namespace {

// The bits of each byte in reverse order, eight bytes at a time.
std::uint64_t reversed_bits(std::uint64_t word) {
  // Swaps neighbouring bits, then pairs, then half bytes, while each byte keeps its place: 0x10
  // becomes 0x20, then 0x80, then 0x08.
  word = (word >> 1 & 0x5555555555555555u) | (word & 0x5555555555555555u) << 1;
  word = (word >> 2 & 0x3333333333333333u) | (word & 0x3333333333333333u) << 2;
  return (word >> 4 & 0x0F0F0F0F0F0F0F0Fu) | (word & 0x0F0F0F0F0F0F0F0Fu) << 4;
}

void reverse_bits(const unsigned char* in, unsigned char* out, std::size_t bytes) {
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= bytes; i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, in + i, sizeof word);
    word = reversed_bits(word);
    std::memcpy(out + i, &word, sizeof word);
  }
  for (; i < bytes; ++i) out[i] = static_cast<unsigned char>(reversed_bits(in[i]));
}

// The picture's size and words sampled across its pixels, mixed by multiplications. Bitmaps whose
// hashes agree are compared pixel by pixel, so the hash need only spread them: a few thousand
// words tell pictures apart, where the whole of a picture of megabytes would cost a pass of its
// own before the comparison.
std::size_t pixels_hash(const Bitmap& bitmap) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  constexpr std::size_t kSamples = 4096;
  auto mix = [](std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * kMultiplier;
    // A product carries only upwards, so the shift brings its high bits back down to the low ones.
    return hash ^ (hash >> 29);
  };
  std::uint64_t hash = mix(mix(mix(0, static_cast<std::uint64_t>(bitmap.width)),
                               static_cast<std::uint64_t>(bitmap.height)),
                           static_cast<std::uint64_t>(bitmap.stride));
  const unsigned char* bits = bitmap.bits.data();
  std::size_t words = bitmap.bits.size() / sizeof(std::uint64_t);
  // At least 1, or the loop would stand still on a small bitmap. For 10000 words the step is 2 and
  // 5000 are sampled.
  std::size_t step = std::max<std::size_t>(1, words / kSamples);
  for (std::size_t i = 0; i < words; i += step) {
    std::uint64_t word;
    std::memcpy(&word, bits + i * sizeof word, sizeof word);
    hash = mix(hash, word);
  }
  std::uint64_t tail = 0;
  std::size_t whole = words * sizeof(std::uint64_t);
  if (whole < bitmap.bits.size()) std::memcpy(&tail, bits + whole, bitmap.bits.size() - whole);
  return static_cast<std::size_t>(mix(hash, tail));
}

// The sizes are needed beside the bytes, since the same bytes at another width are another
// picture. Padding bits count too: bitmaps that differ only there get separate surfaces.
bool same_pixels(const Bitmap& a, const Bitmap& b) {
  return a.width == b.width && a.height == b.height && a.stride == b.stride && a.bits == b.bits;
}

}  // namespace

// Cairo keeps the first pixel of A1 in the low bit on a little-endian machine.
cairo_surface_t* mask_surface(const Bitmap& bitmap) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_A1, bitmap.width, bitmap.height);
  // A surface in error has no pixel data to write to, so it goes back as it is for the caller to
  // check.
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
      reverse_bits(in, line, row_bytes);
    } else {
      std::memcpy(line, in, row_bytes);
    }
    // Cairo pads rows to 4 bytes: a row of 12 pixels takes 2 bytes here and 4 there, and the last
    // 2 are cleared.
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
  // A match found here is not entered under the new address: the entry holds only its own bitmap,
  // and the other one's address could be reused once it is freed.
  for (auto it = first; it != last; ++it) {
    if (same_pixels(*it->second->bitmap, *bitmap)) {
      use(it->second);
      return it->second->surface;
    }
  }
  cairo_surface_t* surface = mask_surface(*bitmap);
  std::size_t bytes = bitmap->bits.size() + sizeof(Bitmap) + sizeof(Entry);
  // A surface in error is cached as well, but counts only its bitmap and bookkeeping.
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    bytes += static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) *
             static_cast<std::size_t>(bitmap->height);
  }
  // List iterators stay valid when entries are added or moved, which lets both maps store them.
  entries_.push_front({bitmap, hash, bytes, surface});
  by_address_.emplace(bitmap.get(), entries_.begin());
  by_pixels_.emplace(hash, entries_.begin());
  bytes_ += bytes;
  return surface;
}

void MaskCache::trim() {
  while (bytes_ > budget_ && !entries_.empty()) {
    auto last = std::prev(entries_.end());
    by_address_.erase(last->bitmap.get());
    // Entries with different pixels may share a hash, so the one to erase is found by its
    // iterator. Both maps must lose it before pop_back() ends its life.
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
