#include "cups/listing_job_options.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "cups/paper.h"

namespace cups {
namespace {

// The end that IPP gives a range open to the last page.
constexpr long kNoEnd = std::numeric_limits<std::int32_t>::max();

std::optional<long> page_number(std::string_view text) {
  long number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || number < 1 ||
      number > kNoEnd)
    return std::nullopt;
  return number;
}

int page_of(long number) {
  return number >= twoup::PageRanges::kOpen ? twoup::PageRanges::kOpen : static_cast<int>(number);
}

struct DuplexName {
  std::string_view name;
  twoup::Duplex duplex;
};
constexpr DuplexName kSides[] = {
    {"one-sided", twoup::Duplex::none},
    {"two-sided-long-edge", twoup::Duplex::long_edge},
    {"two-sided-short-edge", twoup::Duplex::short_edge},
};
constexpr DuplexName kPpdDuplex[] = {
    {"None", twoup::Duplex::none},
    {"DuplexNoTumble", twoup::Duplex::long_edge},
    {"DuplexTumble", twoup::Duplex::short_edge},
};

template <std::size_t N>
std::optional<twoup::Duplex> duplex_named(const DuplexName (&names)[N], std::string_view value) {
  auto found = std::find_if(std::begin(names), std::end(names),
                            [&](const DuplexName& name) { return name.name == value; });
  return found == std::end(names) ? std::nullopt : std::optional(found->duplex);
}

}  // namespace

std::optional<twoup::PageRanges> ipp_page_ranges(std::string_view text) {
  twoup::PageRanges ranges;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t comma = std::min(text.find(',', at), text.size());
    std::string_view item = text.substr(at, comma - at);
    std::size_t dash = item.find('-');
    std::optional<long> first = page_number(item.substr(0, dash));
    std::optional<long> last = first;
    if (dash != std::string_view::npos) {
      last = dash + 1 == item.size() ? std::optional(kNoEnd) : page_number(item.substr(dash + 1));
    }
    if (!first || !last || *first > *last) return std::nullopt;
    ranges.add(page_of(*first), page_of(*last));
    at = comma + 1;
  }
  return ranges;
}

platform::Result<twoup::ListingOptions> listing_options(const JobOptions& options) {
  twoup::ListingOptions chosen;
  auto refuse = [](const std::string& option, const std::string& value, std::string reason) {
    return platform::Error{{}, option + "=" + value, 0, std::move(reason)};
  };
  if (auto ranges = options.find_in_job("page-ranges")) {
    auto pages = ipp_page_ranges(*ranges);
    if (!pages) return refuse("page-ranges", *ranges, "pages such as 3, 2-5, 7- or 1,4-6");
    chosen.pages = *pages;
  }
  // The scheduler adds the PPD's Duplex for the job's sides; sides is the job's own word.
  if (auto sides = options.find_in_job("sides")) {
    auto duplex = duplex_named(kSides, *sides);
    if (!duplex)
      return refuse("sides", *sides, "one-sided, two-sided-long-edge or two-sided-short-edge");
    chosen.duplex = *duplex;
  } else if (auto ppd_duplex = options.find("Duplex")) {
    auto duplex = duplex_named(kPpdDuplex, *ppd_duplex);
    if (!duplex) return refuse("Duplex", *ppd_duplex, "None, DuplexNoTumble or DuplexTumble");
    chosen.duplex = *duplex;
  }
  platform::Result<std::optional<Paper>> paper = job_paper(options);
  if (!paper) return paper.error();
  if (*paper) {
    switch (**paper) {
      case Paper::letter:
        chosen.paper = twoup::Paper::letter;
        break;
      case Paper::a4:
        chosen.paper = twoup::Paper::a4;
        break;
      case Paper::legal:
        chosen.paper = twoup::Paper::legal;
        break;
    }
  }
  return chosen;
}

}  // namespace cups
