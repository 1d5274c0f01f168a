#pragma once

#include <string>
#include <string_view>

namespace twoup {

// How a file's text reaches the printer: its bytes as they are (in the printer's default symbol
// set, Roman-8), or its characters in a printer symbol set.
enum class TextEncoding { bytes, pc8, windows_1252, iso_8859_1 };

// Headers give a name at most this many columns.
inline constexpr std::size_t kHeaderNameColumns = 40;
// A longer name is shortened to this many, so that a blank still parts it from the date.
inline constexpr std::size_t kShortenedNameColumns = 39;

// A name as a header prints it, one byte a column, in the file's encoding: control characters
// as "?" (a name never sends the printer a command), and a name longer than 40 columns as
// "..." and its last 36. In a symbol set, UTF-8 is mapped and bytes that are no UTF-8 show as
// "?"; as bytes, a name in UTF-8 is mapped to Roman-8, and any other keeps every other byte.
std::string header_name(std::string_view name, TextEncoding encoding);

// A name (or a message holding one) as the terminal shows it: valid UTF-8 kept, control
// characters (C0, DEL, C1) and bytes that are no UTF-8 as "?".
std::string message_text(std::string_view text);

}  // namespace twoup
