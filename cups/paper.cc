#include "cups/paper.h"

#include <array>
#include <cctype>
#include <string>

namespace cups {
namespace {

platform::Result<std::optional<Paper>> paper_of(std::string_view option, const std::string& value) {
  if (std::optional<Paper> paper = named_paper(value)) return paper;
  return platform::Error{{},
                         std::string(option) + "=" + value,
                         0,
                         "the printer has Letter, A4 and Legal paper and no other"};
}

}  // namespace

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

platform::Result<std::optional<Paper>> job_paper(const JobOptions& options) {
  // The scheduler adds the PageSize that a job's media names, where the PPD has that size; a
  // media that it has not is left as media alone, and so is refused here.
  if (auto size = options.find_in_job("PageSize")) return paper_of("PageSize", *size);
  if (auto media = options.find_in_job("media")) return paper_of("media", *media);
  if (auto size = options.find("PageSize")) return paper_of("PageSize", *size);
  return std::optional<Paper>();
}

}  // namespace cups
