#pragma once

#include <cairo.h>

#include <cstddef>
#include <list>
#include <memory>
#include <unordered_map>

#include "pclrender/page.h"

namespace pclrender {

// The cairo A1 surfaces of the bitmaps drawn lately. A bitmap drawn again, the same one (a
// character, a copy of a sheet) or one with the same pixels (a form on every sheet), gets the
// same surface: it is converted once, and a PDF holds its image once.
class MaskCache {
 public:
  // Surfaces and bitmaps of up to this many bytes are kept once trimmed: a form of a whole
  // Letter or A4 sheet at 600 dpi, bitmap and surface, with room to spare, and no more, since a
  // PDF job's peak memory is mostly this.
  static constexpr std::size_t kDefaultBudget = 12u << 20;

  explicit MaskCache(std::size_t budget = kDefaultBudget) : budget_(budget) {}
  ~MaskCache();
  MaskCache(const MaskCache&) = delete;
  MaskCache& operator=(const MaskCache&) = delete;

  // The surface of `bitmap`, owned by the cache and kept at least until trim(). It is in error
  // when cairo could not make it.
  cairo_surface_t* mask(const std::shared_ptr<const Bitmap>& bitmap);
  // Lets go of the least lately used surfaces beyond the budget: once a PDF page holding them is
  // written, or as soon as a picture has drawn them.
  void trim();

  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::shared_ptr<const Bitmap> bitmap;  // held, so that its address names it
    std::size_t hash;
    std::size_t bytes;
    cairo_surface_t* surface;
  };
  using Entries = std::list<Entry>;  // the most lately used first

  void use(Entries::iterator entry) { entries_.splice(entries_.begin(), entries_, entry); }

  std::size_t budget_;
  std::size_t bytes_ = 0;
  Entries entries_;
  std::unordered_map<const Bitmap*, Entries::iterator> by_address_;
  std::unordered_multimap<std::size_t, Entries::iterator> by_pixels_;
};

// A cairo A1 surface of the bitmap.
cairo_surface_t* mask_surface(const Bitmap& bitmap);

}  // namespace pclrender
