#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "twoup/encoding_choice.h"

namespace twoup {

// Headers give a name at most this many columns.
inline constexpr std::size_t kHeaderNameColumns = 40;
// A longer name is shortened to this many, so that a blank still parts it from the date.
inline constexpr std::size_t kShortenedNameColumns = 39;

// A name as a header prints it, one byte a column, in the symbol set selected for the file
// (FileEncoding::selected): control characters as "?" (a name never sends the printer a
// command), and a name longer than 40 columns as "..." and its last 36. In a set, UTF-8 is
// mapped and bytes that are no UTF-8 show as "?"; with none selected (the file's bytes as they
// are, in the printer's default, Roman-8), a name in UTF-8 is mapped to Roman-8, and any other
// keeps every other byte.
std::string header_name(std::string_view name, const std::optional<SymbolSet>& selected);

// A name (or a message holding one) as the terminal shows it: valid UTF-8 kept, control
// characters (C0, DEL, C1) and bytes that are no UTF-8 as "?".
std::string message_text(std::string_view text);

}  // namespace twoup
