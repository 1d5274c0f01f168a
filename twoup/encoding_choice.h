#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/input_stream.h"
#include "twoup/symbol_sets.h"

namespace twoup {

// DOS text ends at its first 1Ah byte: what follows is no part of it.
inline constexpr unsigned char kTextEnd = 0x1A;
// A mark of the encoding at the start of a UTF-8 file, not text.
inline constexpr char32_t kByteOrderMark = 0xFEFF;

bool beyond_ascii(std::string_view text);
bool is_utf8(std::string_view text);

// The place where a file's encoding is decided: `offset` bytes into `input`. The choices below
// read its text from there to its end and seek back there; an input that cannot give those
// bytes again once read to its end (a stream over bytes in memory) leaves what it had there in
// `held`, which is left as it was otherwise.
struct LookAhead {
  platform::InputStream& input;
  std::uint64_t offset;
  std::vector<unsigned char>& held;
};

// For a file whose encoding is told from its text: where the text from there on is valid UTF-8
// holding characters beyond ASCII, or with `ascii_too` ASCII alone, the symbol set for its
// characters and those of `name`, as symbol_set_for chooses it. None where the text is no
// UTF-8 or could not be read so: the file is printed as its bytes.
std::optional<SymbolSet> utf8_symbol_set(const LookAhead& place, std::string_view name,
                                         bool ascii_too);

// For a file in UTF-8, or in Latin-1 with `latin1`: the symbol set for the characters beyond
// ASCII of the text from there on and of `name` (which the headers show); none when there are
// none, where every set is the same.
std::optional<SymbolSet> symbol_set_for(const LookAhead& place, std::string_view name, bool latin1);

}  // namespace twoup
