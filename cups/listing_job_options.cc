/*
 * Turns a job's options into the settings of a two-up listing, and separately words a note for
 * each option that such a listing ignores. Each setting is looked up, parsed by a small helper
 * that gives nothing for a value it does not know, and then either stored or refused. The first
 * refusal ends the work, so no half-filled settings reach the caller. An option that was not given
 * leaves the default of ListingOptions in place, except the paper, which is whatever job_paper
 * answers.
 */
#include "cups/listing_job_options.h"

#include <algorithm>
#include <charconv>

#include "cups/paper.h"
#include "twoup/page_ranges.h"

namespace cups {
namespace {

// The whole text must be a number in range: "8" gives 8, while "8x" stops short of the end, "+8"
// and " 8" do not parse, and "0" and "-3" are below 1.
std::optional<int> column_count(std::string_view text) {
  int number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || number < 1 ||
      number > twoup::ListingOptions::kMaxTabSize)
    return std::nullopt;
  return number;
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

// twoup's --encoding words, which the PPD's Encoding choices are too, in any case.
std::optional<twoup::InputEncoding> encoding_named(std::string_view value) {
  using twoup::kEncodingWords;
  auto found =
      std::find_if(std::begin(kEncodingWords), std::end(kEncodingWords),
                   [&](const twoup::EncodingWord& each) { return same_name(each.word, value); });
  return found == std::end(kEncodingWords) ? std::nullopt : std::optional(found->encoding);
}

// Three answers, not two: an unknown word such as "maybe" gives nothing, so that the caller can
// refuse it rather than take it for no.
std::optional<bool> yes_or_no(std::string_view value) {
  for (std::string_view yes : {"true", "yes", "on"}) {
    if (same_name(value, yes)) return true;
  }
  for (std::string_view no : {"false", "no", "off"}) {
    if (same_name(value, no)) return false;
  }
  return std::nullopt;
}

// The job's own word for an option (tab-size), else the PPD's (TabSize: the job's, then the
// queue's), with the name that it came under.
std::optional<Option> job_word_or_ppd_choice(const JobOptions& options, const char* job_word,
                                             const char* ppd_option) {
  // The name goes with the value so that a refusal quotes the option as it was given. The job's
  // word wins even when its value turns out to be bad: tab-size=0 is refused although TabSize=8 is
  // there too.
  if (auto value = options.find_in_job(job_word)) return Option{job_word, *value};
  if (auto value = options.find(ppd_option)) return Option{ppd_option, *value};
  return std::nullopt;
}

// The options of CUPS's own text filter that a listing has no use for, and what it does instead;
// the scheduler gives every job number-up=1, which asks for nothing.
struct Unhonoured {
  std::string_view name;
  std::string_view instead;
  // The value that earns no note: number-up=1 passes in silence, number-up=2 is reported.
  std::string_view every_jobs = {};
};
constexpr std::string_view kTwoPages = "it prints two pages a sheet as always";
constexpr std::string_view kPageSize =
    "it prints two pages of 66 lines by 80 columns a sheet as always";
constexpr std::string_view kMargins = "it keeps the listing's own margins as always";
constexpr std::string_view kLandscape = "it prints in landscape as always";
constexpr Unhonoured kUnhonoured[] = {
    {"number-up", kTwoPages, "1"},
    {"number-up-layout", kTwoPages},
    {"page-border", kTwoPages},
    {"cpi", kPageSize},
    {"lpi", kPageSize},
    {"columns", kPageSize},
    {"page-left", kMargins},
    {"page-right", kMargins},
    {"page-top", kMargins},
    {"page-bottom", kMargins},
    {"orientation-requested", kLandscape},
    {"landscape", kLandscape},
    {"prettyprint", "it prints the text as it is, as always"},
    {"wrap", "it wraps a long line behind \"---->\" as always"},
};

// Names are compared exactly, so "none" does not match the PPD's "None". The length comes from the
// table itself, which can grow without a change here.
template <std::size_t N>
std::optional<twoup::Duplex> duplex_named(const DuplexName (&names)[N], std::string_view value) {
  auto found = std::find_if(std::begin(names), std::end(names),
                            [&](const DuplexName& name) { return name.name == value; });
  return found == std::end(names) ? std::nullopt : std::optional(found->duplex);
}

}  // namespace

platform::Result<twoup::ListingOptions> listing_options(const JobOptions& options) {
  twoup::ListingOptions chosen;
  // Builds the error's target from option and value, such as "sides=both", with the accepted
  // values as its detail.
  auto refuse = [](const std::string& option, const std::string& value, std::string reason) {
    return platform::Error{{}, option + "=" + value, 0, std::move(reason)};
  };
  if (auto ranges = options.find_in_job("page-ranges")) {
    auto pages = twoup::parse_page_ranges(*ranges);
    if (!pages) return refuse("page-ranges", *ranges, "pages such as 3, 2-5, 7- or 1,4-6");
    chosen.pages = *pages;
  }
  // The scheduler adds the PPD's Duplex for the job's sides; sides is the job's own word.
  if (auto sides = options.find_in_job("sides")) {
    // A bad sides value is refused here and does not fall back to Duplex, which is read only when
    // the job has no sides.
    auto duplex = duplex_named(kSides, *sides);
    if (!duplex)
      return refuse("sides", *sides, "one-sided, two-sided-long-edge or two-sided-short-edge");
    chosen.duplex = *duplex;
  } else if (auto ppd_duplex = options.find("Duplex")) {
    auto duplex = duplex_named(kPpdDuplex, *ppd_duplex);
    if (!duplex) return refuse("Duplex", *ppd_duplex, "None, DuplexNoTumble or DuplexTumble");
    chosen.duplex = *duplex;
  }
  if (auto tabs = job_word_or_ppd_choice(options, "tab-size", "TabSize")) {
    auto size = column_count(tabs->value);
    if (!size) return refuse(tabs->name, tabs->value, "a number of columns from 1 to 80");
    chosen.tab_size = *size;
  }
  if (auto numbers = job_word_or_ppd_choice(options, "line-numbers", "LineNumbers")) {
    auto on = yes_or_no(numbers->value);
    if (!on) return refuse(numbers->name, numbers->value, "true or false");
    chosen.line_numbers = *on;
  }
  if (auto encoding = job_word_or_ppd_choice(options, "encoding", "Encoding")) {
    auto named = encoding_named(encoding->value);
    if (!named)
      return refuse(encoding->name, encoding->value, "auto, utf-8, latin-1, pc-8 or unicode");
    chosen.encoding = *named;
  }
  // Two layers: an error from job_paper is passed on as it is, while an empty optional is a
  // success that leaves the listing without a paper chosen by the options.
  platform::Result<std::optional<Paper>> paper = job_paper(options);
  if (!paper) return paper.error();
  chosen.paper = *paper;
  return chosen;
}

std::vector<std::string> unhonoured_options(const JobOptions& options) {
  std::vector<std::string> notes;
  for (const Unhonoured& option : kUnhonoured) {
    // Only the job's own options are looked at, so a default of the queue brings no note. The
    // notes come in the order of the table, not of the job.
    if (auto value = options.find_in_job(option.name); value && *value != option.every_jobs) {
      notes.push_back("the listing queue does not honour " + std::string(option.name) + "=" +
                      *value + "; " + std::string(option.instead));
    }
  }
  return notes;
}

}  // namespace cups
