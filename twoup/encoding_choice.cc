#include "twoup/encoding_choice.h"

#include <algorithm>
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

}  // namespace

bool beyond_ascii(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c & 0x80; });
}

bool is_utf8(std::string_view text) {
  Utf8Check check;
  check.feed(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
  return check.valid();
}

bool reads_as_utf8(const LookAhead& place, bool ascii_too) {
  Utf8Check check;
  const bool read =
      read_ahead(place, [&](std::span<const unsigned char> text) { return check.feed(text); });
  return read && check.valid() && (check.beyond_ascii() || ascii_too);
}

std::optional<SymbolSet> symbol_set_for(const LookAhead& place, std::string_view name,
                                        bool latin1) {
  SymbolSetChoice choice;
  bool beyond = false;
  auto add = [&](char32_t c) {
    beyond = true;
    // A "?" in any set, or nothing: no set is better for them.
    if (c == kNotUtf8 || c == kByteOrderMark || (c >= 0x80 && c < 0xA0)) return;
    choice.add(c);
  };
  // The name's characters show in the headers.
  for (std::string_view rest = name; !rest.empty();) {
    Utf8Char c =
        decode_utf8(std::span(reinterpret_cast<const unsigned char*>(rest.data()), rest.size()));
    if (c.length == 0) c = {kNotUtf8, rest.size()};
    if (c.code_point >= 0x80) add(c.code_point);
    rest.remove_prefix(c.length);
  }
  std::vector<unsigned char> bytes;  // a UTF-8 character cut by the end of a buffer, and more
  read_ahead(place, [&](std::span<const unsigned char> text) {
    if (latin1) {
      for (unsigned char c : text) {
        if (c >= 0x80) add(c);
      }
      return true;
    }
    bytes.insert(bytes.end(), text.begin(), text.end());
    std::size_t at = 0;
    while (at < bytes.size()) {
      if (bytes[at] < 0x80) {
        ++at;
        continue;
      }
      Utf8Char c = decode_utf8(std::span(bytes).subspan(at));
      if (c.length == 0) break;  // goes on in the next buffer
      add(c.code_point);
      at += c.length;
    }
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
  });
  if (!beyond) return std::nullopt;  // ASCII alone: the same in every set
  return choice.choice();
}

}  // namespace twoup
