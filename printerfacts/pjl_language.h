#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace printerfacts {

// The printer language that a PJL line enters: "@PJL ENTER LANGUAGE = PCLXL", its words in any
// case and apart by any blanks, gives "PCLXL". The name comes in capitals with its blanks left
// out, so that "PCL XL", as some drivers write it, is PCL XL too. None for any other line, and
// for one that names no language.
std::optional<std::string> entered_language(std::string_view line);

}  // namespace printerfacts
