#include "twoup/encoding_choice.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "twoup/utf8.h"

namespace twoup {
namespace {

// Takes `count` bytes of the input, or as many as it has.
void skip(platform::InputStream& input, std::uint64_t count) {
  while (count > 0) {
    std::span<const unsigned char> ready = input.available();
    if (ready.empty()) return;
    std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, ready.size()));
    input.consume(take);
    count -= take;
  }
}

// Hands `scan` the text from the place on, a buffer at a time, until it returns false, and goes
// back; false where the input could not be read so.
template <typename Scan>
bool read_ahead(const LookAhead& place, Scan scan) {
  platform::InputStream& input = place.input;
  std::span<const unsigned char> ready = input.available();
  const std::vector<unsigned char> here(ready.begin(), ready.end());
  if (!input.seek(0)) return false;
  skip(input, place.offset);
  for (ready = input.available(); !ready.empty(); ready = input.available()) {
    const auto* text_end =
        static_cast<const unsigned char*>(std::memchr(ready.data(), kTextEnd, ready.size()));
    if (!scan(ready.first(text_end ? text_end - ready.data() : ready.size())) || text_end) break;
    input.consume(ready.size());
  }
  const bool read = !input.failed();
  bool back = input.seek(0).ok();
  skip(input, place.offset);
  // A stream in memory has dropped its bytes at its end; what it had here was all it had left.
  if (!here.empty() && (!back || (input.available().empty() && !input.failed()))) {
    place.held = here;
  }
  return read;
}

// The characters beyond ASCII of a text and of its name, fed a piece at a time, and the symbol
// set chosen for them.
class Characters {
 public:
  // The name's characters show in the headers.
  void add_name(std::string_view name) {
    for (std::string_view rest = name; !rest.empty();) {
      Utf8Char c =
          decode_utf8(std::span(reinterpret_cast<const unsigned char*>(rest.data()), rest.size()));
      if (c.length == 0) c = {kNotUtf8, rest.size()};
      if (c.code_point >= 0x80) add(c.code_point);
      rest.remove_prefix(c.length);
    }
  }

  void add_latin1(std::span<const unsigned char> text) {
    for (unsigned char c : text) {
      if (c >= 0x80) add(c);
    }
  }

  // A piece of UTF-8 text; a character cut by its end is taken with the next piece.
  void add_utf8(std::span<const unsigned char> text) {
    const unsigned char* at = text.data();
    const unsigned char* const end = at + text.size();
    if (!cut_.empty()) {
      // The bytes so far began a valid sequence: whatever ends it lies in this piece.
      const std::size_t kept = cut_.size();
      for (;;) {
        if (at == end) return;
        cut_.push_back(*at++);
        const Utf8Char c = decode_utf8(cut_);
        if (c.length > 0) {
          add(c.code_point);
          at = text.data() + (c.length - kept);
          break;
        }
      }
      cut_.clear();
    }
    while ((at = skip_ascii(at, end)) < end) {
      if (at[0] >= 0xC2 && at[0] < 0xE0 && end - at >= 2 && (at[1] & 0xC0) == 0x80) {
        // A character of two bytes, the most common beyond ASCII: counted, and added once.
        beyond_ = true;
        ++two_byte_[((at[0] & 0x1Fu) << 6 | (at[1] & 0x3Fu)) - kFirstTwoByte];
        at += 2;
        continue;
      }
      const Utf8Char c = decode_utf8(std::span(at, end));
      if (c.length == 0) {
        cut_.assign(at, end);
        return;
      }
      add(c.code_point);
      at += c.length;
    }
  }

  // Whether every piece so far was valid UTF-8, a character cut by the last one aside.
  bool valid_so_far() const { return valid_; }
  // Whether the whole text was valid UTF-8.
  bool valid() const { return valid_ && cut_.empty(); }
  bool beyond_ascii() const { return beyond_; }

  // None for ASCII alone, which is the same in every set.
  std::optional<SymbolSet> choice() const {
    if (!beyond_) return std::nullopt;
    SymbolSetChoice all = choice_;
    for (char32_t c = kFirstTwoByte; c < kPastTwoByte; ++c) {
      // As add() takes them: C1 controls are "?" in every set.
      if (c >= 0xA0 && two_byte_[c - kFirstTwoByte]) all.add(c, two_byte_[c - kFirstTwoByte]);
    }
    return all.choice();
  }

 private:
  void add(char32_t c) {
    beyond_ = true;
    valid_ = valid_ && c != kNotUtf8;
    // A "?" in any set, or nothing: no set is better for them.
    if (c == kNotUtf8 || c == kByteOrderMark || (c >= 0x80 && c < 0xA0)) return;
    choice_.add(c);
  }

  static constexpr char32_t kFirstTwoByte = 0x80;
  static constexpr char32_t kPastTwoByte = 0x800;

  SymbolSetChoice choice_;
  // How often each character of two bytes was found, added to the choice at its end.
  std::array<std::uint64_t, kPastTwoByte - kFirstTwoByte> two_byte_{};
  bool beyond_ = false;
  bool valid_ = true;
  std::vector<unsigned char> cut_;  // the start of a character that the last piece ended inside
};

}  // namespace

bool beyond_ascii(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c & 0x80; });
}

bool is_utf8(std::string_view text) {
  Utf8Check check;
  check.feed(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
  return check.valid();
}

std::optional<SymbolSet> utf8_symbol_set(const LookAhead& place, std::string_view name,
                                         bool ascii_too) {
  Characters characters;
  const bool read = read_ahead(place, [&](std::span<const unsigned char> text) {
    characters.add_utf8(text);
    return characters.valid_so_far();
  });
  if (!read || !characters.valid() || !(characters.beyond_ascii() || ascii_too)) {
    return std::nullopt;
  }
  characters.add_name(name);
  return characters.choice();
}

std::optional<SymbolSet> symbol_set_for(const LookAhead& place, std::string_view name,
                                        bool latin1) {
  Characters characters;
  characters.add_name(name);
  read_ahead(place, [&](std::span<const unsigned char> text) {
    if (latin1) {
      characters.add_latin1(text);
    } else {
      characters.add_utf8(text);
    }
    return true;
  });
  return characters.choice();
}

}  // namespace twoup
