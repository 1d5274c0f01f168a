/*
 * Splits a comma-separated list into items and turns each into a first and last page, refusing the
 * whole list at the first bad item.
 */
#include "twoup/page_ranges.h"

#include <algorithm>
#include <charconv>

namespace twoup {
namespace {

std::optional<int> page_number(std::string_view text) {
  int number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars stops at the first non-digit, so "3 " fails on `end`; it accepts a minus sign, so
  // "1--2" fails on `number < 1`.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || number < 1)
    return std::nullopt;
  return number;
}

}  // namespace

std::optional<PageRanges> parse_page_ranges(std::string_view text) {
  PageRanges ranges;
  // With `<=`, a trailing comma still yields an empty item, which is refused: "1," comes back with
  // at = 2 = size.
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t comma = std::min(text.find(',', at), text.size());
    std::string_view item = text.substr(at, comma - at);
    std::size_t dash = item.find('-');
    std::optional<int> first;
    std::optional<int> last;
    if (dash == std::string_view::npos) {
      first = last = page_number(item);
    } else if (item.size() > 1) {  // "-" alone is no range
      first = dash == 0 ? 1 : page_number(item.substr(0, dash));
      last = dash + 1 == item.size() ? PageRanges::kOpen : page_number(item.substr(dash + 1));
    }
    if (!first || !last || *first > *last) return std::nullopt;
    ranges.add(*first, *last);
    at = comma + 1;
  }
  return ranges;
}

}  // namespace twoup
