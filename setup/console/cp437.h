#pragma once

#include <cstdint>
#include <optional>

namespace setup::console {

// The Unicode character that the PC's code page 437 shows for a display byte (control codes
// show as their glyphs; 0 shows as a space).
char32_t cp437_to_unicode(std::uint8_t byte);

// The display byte of a typed Unicode character, where code page 437 has it.
std::optional<std::uint8_t> unicode_to_cp437(char32_t c);

}  // namespace setup::console
