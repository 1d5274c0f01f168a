#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// Code page 437: the PC's own character set, which printers call the PC-8 symbol set.

// The Unicode character that code page 437 shows for a display byte (control codes
// show as their glyphs; 0 shows as a space).
char32_t cp437_to_unicode(std::uint8_t byte);

// The display byte of a typed Unicode character, where code page 437 has it.
std::optional<std::uint8_t> unicode_to_cp437(char32_t c);

}  // namespace platform
