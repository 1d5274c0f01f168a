#pragma once

#include <string_view>

namespace twoup {

// The byte that prints a character in the PC-8 symbol set (code page 437): ASCII as it is, other
// characters where the set holds them, a few common ones that it lacks as a look-alike (curly
// quotes, dashes, no-break space), anything else as "?". Never a control byte (below 20h, 7Fh)
// and never FFh, which a printer may take as an end.
unsigned char pc8_byte(char32_t c);

}  // namespace twoup
