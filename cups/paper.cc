#include "cups/paper.h"

#include <array>
#include <cctype>
#include <string>

namespace cups {

std::optional<Paper> named_paper(std::string_view value) {
  struct Name {
    std::string_view ppd;
    std::string_view pwg;
    Paper paper;
  };
  static constexpr std::array<Name, 3> kNames{{
      {"letter", "na_letter_8.5x11in", Paper::letter},
      {"a4", "iso_a4_210x297mm", Paper::a4},
      {"legal", "na_legal_8.5x14in", Paper::legal},
  }};
  std::string lower(value);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Name& name : kNames) {
    if (lower == name.ppd || lower == name.pwg) return name.paper;
  }
  return std::nullopt;
}

}  // namespace cups
