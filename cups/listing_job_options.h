#pragma once

#include <string>
#include <vector>

#include "cups/options.h"
#include "platform/result.h"
#include "twoup/listing_options.h"

namespace cups {

// How the listing queue lays out and prints a job: page-ranges as the pages (as twoup's
// --pages); sides, else the PPD's Duplex (the job's, then the queue's), as the duplex; the job's
// paper (see job_paper); tab-size, line-numbers and encoding, else the PPD's TabSize, LineNumbers
// and Encoding, as twoup's --tab-size, --line-numbers and --encoding. A value that the printer
// cannot print as asked, or that is none of the option's, is refused: the error's target is the
// option and its value, its detail the reason.
platform::Result<twoup::ListingOptions> listing_options(const JobOptions& options);

// A note for each option of the job that the listing queue takes and does not honour (those of
// CUPS's own text filter, such as number-up and cpi): which, and what the listing does instead.
std::vector<std::string> unhonoured_options(const JobOptions& options);

}  // namespace cups
