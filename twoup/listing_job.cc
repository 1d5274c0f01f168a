/*
 * Frames files as one printer job: the constructor writes the set-up, list sends each file through
 * the one formatter, and end, which the caller must call last, writes the reset.
 */
#include "twoup/listing_job.h"

namespace twoup {

ListingJob::ListingJob(platform::OutputStream& printer, const platform::Clock& clock,
                       const ListingOptions& options)
    : printer_(printer), formatter_(printer, clock, options) {
  printer_.write(job_setup(options));
}

std::optional<std::string> ListingJob::list(platform::InputStream& input, std::string_view name) {
  formatter_.list_file(input, name);
  // list_file clears this as it starts, so it tells of this file only.
  const std::optional<PageFormatter::TextEnd>& end = formatter_.text_end();
  if (!end || end->bytes_after == 0) return std::nullopt;  // a DOS file's own end
  return "stopped at the 1Ah byte at offset " + std::to_string(end->offset) + ", with " +
         std::to_string(end->bytes_after) + (end->bytes_after == 1 ? " byte" : " bytes") +
         " after it";
}

void ListingJob::end() { printer_.write(kClosingReset); }

}  // namespace twoup
