#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/input_stream.h"
#include "platform/output_stream.h"
#include "twoup/listing_options.h"
#include "twoup/page_formatter.h"

namespace twoup {

// One printer job of listings, as twoup prints it and a print server's listing queue does: the
// job set-up, each file laid out by PageFormatter in one pass over its text, and the closing
// reset. The formatter's listeners and counts cover the whole job.
class ListingJob {
 public:
  // Starts the job: its set-up for `options` goes to `printer`.
  ListingJob(platform::OutputStream& printer, const platform::Clock& clock,
             const ListingOptions& options);

  // Lists one file under `name`. Returns, where its text stopped at a 1Ah byte that other bytes
  // follow, what a message says of it: "stopped at the 1Ah byte at offset 8, with 12 bytes
  // after it".
  std::optional<std::string> list(platform::InputStream& input, std::string_view name);
  // Ends the job: the closing reset.
  void end();

  PageFormatter& formatter() { return formatter_; }
  const PageFormatter& formatter() const { return formatter_; }

 private:
  platform::OutputStream& printer_;
  PageFormatter formatter_;
};

}  // namespace twoup
