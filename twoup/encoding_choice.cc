#include "twoup/encoding_choice.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>

#include "printerfacts/symbol_sets.h"
#include "twoup/utf8.h"

namespace twoup {
namespace {

constexpr unsigned char kMissing = '?';
constexpr SymbolSet kInOrder[] = {SymbolSet::pc8, SymbolSet::windows_1252, SymbolSet::iso_8859_1};
// The id of each set in the printer's table, in the order of SymbolSet.
constexpr std::string_view kIds[] = {"10U", "19U", "0N", "8U", "18N"};
constexpr std::size_t kSets = std::size(kIds);

// What PC-8 prints for a few common characters that it lacks, and for its no-break space,
// whose byte is FFh.
struct LookAlike {
  char32_t character;
  unsigned char printed;
};
constexpr LookAlike kPc8LookAlikes[] = {
    {U'\u00A0', ' '}, {U'\u00AD', '-'},  {U'\u2010', '-'}, {U'\u2011', '-'},  {U'\u2012', '-'},
    {U'\u2013', '-'}, {U'\u2014', '-'},  {U'\u2015', '-'}, {U'\u2018', '\''}, {U'\u2019', '\''},
    {U'\u201A', ','}, {U'\u2032', '\''}, {U'\u201C', '"'}, {U'\u201D', '"'},  {U'\u201E', '"'},
    {U'\u2033', '"'}, {U'\u2022', 0xF9}, {U'\u2212', '-'},
};

// Every character of the printer's sets, and every look-alike, lies below this.
constexpr char32_t kTableEnd = 0x2600;

// The byte of each character below kTableEnd in a set, kMissing where it has none: the set's
// bytes from 20h up, but for DEL, the lowest where a character has two.
using ByteTable = std::array<unsigned char, kTableEnd>;
ByteTable byte_table(SymbolSet set) {
  const printerfacts::SymbolSet& table =
      *printerfacts::find_symbol_set(kIds[static_cast<std::size_t>(set)]);
  ByteTable bytes;
  bytes.fill(kMissing);
  for (int byte = 0xFF; byte >= 0x20; --byte) {
    const char32_t c = table.characters[static_cast<std::size_t>(byte)];
    if (byte != 0x7F && c != 0 && c < kTableEnd) bytes[c] = static_cast<unsigned char>(byte);
  }
  if (set == SymbolSet::pc8) {
    for (const LookAlike& look_alike : kPc8LookAlikes) {
      bytes[look_alike.character] = look_alike.printed;
    }
  }
  return bytes;
}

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

// For a file whose encoding is told from its text: where the text from the place on is valid
// UTF-8 holding characters beyond ASCII, or with `ascii_too` ASCII alone, the symbol set for its
// characters and those of `name`. None where the text is no UTF-8 or could not be read so.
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

// For a file in UTF-8, or in Latin-1 with `latin1`: the symbol set for the characters beyond
// ASCII of the text from the place on and of `name` (which the headers show); none when there
// are none.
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

const ByteTable& table_of(SymbolSet set) {
  static const auto tables = [] {
    std::array<ByteTable, kSets> made;
    for (std::size_t each = 0; each < kSets; ++each) {
      made[each] = byte_table(static_cast<SymbolSet>(each));
    }
    return made;
  }();
  return tables[static_cast<std::size_t>(set)];
}

}  // namespace

unsigned char symbol_set_byte(SymbolSet set, char32_t c) {
  if (c < 0x20 || c == 0x7F) return kMissing;
  if (c < 0x80) return static_cast<unsigned char>(c);
  if (c >= kTableEnd) return kMissing;
  return table_of(set)[c];
}

const unsigned char* symbol_set_bytes(SymbolSet set) { return table_of(set).data(); }

std::string_view select_command(SymbolSet set) {
  static const auto commands = [] {
    std::array<std::string, kSets> made;
    for (std::size_t each = 0; each < kSets; ++each) made[each] = "\x1b(" + std::string(kIds[each]);
    made[static_cast<std::size_t>(SymbolSet::unicode)] += "\x1b&t83P";
    return made;
  }();
  return commands[static_cast<std::size_t>(set)];
}

void SymbolSetChoice::add(char32_t c, std::uint64_t times) {
  // Which of the sets lack each character, a bit for each: a text has many characters.
  static const auto lacking = [] {
    std::array<std::uint8_t, kTableEnd> bits{};
    for (char32_t each = 0; each < kTableEnd; ++each) {
      for (std::size_t at = 0; at < std::size(kInOrder); ++at) {
        if (symbol_set_byte(kInOrder[at], each) == kMissing) {
          bits[each] = static_cast<std::uint8_t>(bits[each] | 1u << at);
        }
      }
    }
    return bits;
  }();
  const unsigned lacked = c < kTableEnd ? lacking[c] : (1u << std::size(kInOrder)) - 1;
  for (std::size_t at = 0; at < std::size(kInOrder); ++at) {
    missing_[at] += (lacked >> at & 1) * times;
  }
}

SymbolSet SymbolSetChoice::choice() const {
  // The first of the fewest: none missing where a set holds them all.
  return kInOrder[std::min_element(missing_.begin(), missing_.end()) - missing_.begin()];
}

bool beyond_ascii(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c & 0x80; });
}

bool is_utf8(std::string_view text) {
  Utf8Check check;
  check.feed(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
  return check.valid();
}

FileEncoding FileEncoding::for_file(InputEncoding option, const LookAhead& place,
                                    std::string_view name) {
  switch (option) {
    case InputEncoding::automatic:
      // A name beyond ASCII shows in the file's encoding from the first header on: decide now.
      // ASCII text reads the same in every set, where a UTF-8 name can show as its characters.
      if (!beyond_ascii(name)) return {Reading::undecided, std::nullopt};
      if (auto set = utf8_symbol_set(place, name, is_utf8(name))) return {Reading::utf8, set};
      return {};
    case InputEncoding::utf8:
    case InputEncoding::latin1: {
      const bool latin1 = option == InputEncoding::latin1;
      auto set = symbol_set_for(place, name, latin1);
      if (!set) return {};
      return {latin1 ? Reading::latin1 : Reading::utf8, set};
    }
    case InputEncoding::pc8:
      return {Reading::bytes, SymbolSet::pc8};
    case InputEncoding::unicode:
      return {Reading::utf8, SymbolSet::unicode};
  }
  return {};
}

FileEncoding FileEncoding::at_first_byte_beyond_ascii(const LookAhead& place) {
  if (auto set = utf8_symbol_set(place, {}, false)) return {Reading::utf8, set};
  return {};
}

unsigned char FileEncoding::utf8_byte(char32_t c) const {
  if (c == kNotUtf8) return kMissing;
  return symbol_set_byte(selected_.value_or(SymbolSet::roman_8), c);
}

unsigned char FileEncoding::latin1_byte(unsigned char c) const {
  return c < 0xA0 ? kMissing : symbol_set_byte(selected_.value_or(SymbolSet::roman_8), c);
}

}  // namespace twoup
