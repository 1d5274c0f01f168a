#pragma once

#include <optional>
#include <string_view>

#include "twoup/listing_options.h"

namespace twoup {

// Pages as a listing's user names them: "3", "2-5", "7-", "-4", or a list of them with commas.
// Numbers go from 1 to 2147483647, and an end of 2147483647 is no end, as IPP clients send
// "7-"; none when malformed. twoup's --pages and a print server's page-ranges read the same.
std::optional<PageRanges> parse_page_ranges(std::string_view text);

}  // namespace twoup
