/*
 * Sorts a line into one of four alternatives, first by its prefix and then by the shape of the
 * rest. A line with a known prefix whose rest cannot be read becomes OtherLine with its full text,
 * so it is not lost.
 */
#include "cups/filing_report.h"

#include <charconv>

namespace cups {
namespace {

constexpr std::string_view kFiled = "pclprinter: filed ";
constexpr std::string_view kKept = "pclprinter: kept ";
constexpr std::string_view kLost = "pclprinter: lost a job: ";
constexpr long kMostSheets = 1'000'000'000;

// "PATH (N sheets)" or "PATH (1 sheet)".
bool read_filed(std::string_view rest, FiledJob& filed) {
  std::string_view count;
  if (rest.ends_with(" sheets)")) {
    count = rest.substr(0, rest.size() - 8);
  } else if (rest.ends_with(" sheet)")) {
    count = rest.substr(0, rest.size() - 7);
  } else {
    return false;
  }
  // The last " (" is taken because a path may hold one too: "/out/a (1).pdf (3 sheets)" gives the
  // path "/out/a (1).pdf" and 3.
  std::size_t open = count.rfind(" (");
  if (open == std::string_view::npos || open == 0) return false;
  std::string_view digits = count.substr(open + 2);
  long sheets = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), sheets);
  if (error != std::errc() || end != digits.data() + digits.size() || sheets < 0 ||
      sheets > kMostSheets)
    return false;
  filed.path = std::string(count.substr(0, open));
  filed.sheets = sheets;
  return true;
}

bool read_kept(std::string_view rest, std::string_view folder, KeptJob& kept) {
  // With the folder "/srv/a: b", the search in "/srv/a: b/x: no font" starts at 9, so the path is
  // "/srv/a: b/x". The slash is required so that "/srv/a" does not match "/srv/ab".
  std::size_t from = 0;
  if (!folder.empty() && rest.starts_with(folder) && rest.substr(folder.size()).starts_with('/'))
    from = folder.size();
  std::size_t colon = rest.find(": ", from);
  if (colon == std::string_view::npos || colon == 0) return false;
  kept.path = std::string(rest.substr(0, colon));
  kept.reason = std::string(rest.substr(colon + 2));
  return true;
}

}  // namespace

FilingLine read_filing_line(std::string_view line, std::string_view folder) {
  if (line.starts_with(kFiled)) {
    FiledJob filed;
    if (read_filed(line.substr(kFiled.size()), filed)) return filed;
  } else if (line.starts_with(kKept)) {
    KeptJob kept;
    if (read_kept(line.substr(kKept.size()), folder, kept)) return kept;
  } else if (line.starts_with(kLost)) {
    return LostJob{std::string(line.substr(kLost.size()))};
  }
  return OtherLine{std::string(line)};
}

}  // namespace cups
