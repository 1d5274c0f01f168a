// Option strings as the scheduler passes them, and PPD files: nothing may overrun, and every
// option found has a name and no more than the input held ("true" or "false" for a name alone).
// The listing queue's choices from them are made or refused, never both, and a document's name
// is one that the options or the title gave.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cups/document_name.h"
#include "cups/listing_job_options.h"
#include "cups/options.h"
#include "twoup/page_ranges.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& options : {cups::parse_options(text), cups::ppd_defaults(text)}) {
    for (const cups::Option& option : options) {
      if (option.name.empty() || option.name.size() > size ||
          option.value.size() > std::max<std::size_t>(size, 5)) {
        __builtin_trap();
      }
    }
  }
  cups::JobOptions merged(cups::parse_options(text), cups::ppd_defaults(text));
  static_cast<void>(merged.is_on("Negative"));
  platform::Result<twoup::ListingOptions> chosen = cups::listing_options(merged);
  if (!chosen && chosen.error().detail.empty()) __builtin_trap();
  static_cast<void>(twoup::parse_page_ranges(text));
  cups::FilterJob job{"1", "u", "t", 1, std::string(text), "d00001-002"};
  std::string name = cups::document_name(job, merged);
  if (name != job.title && name.size() > size) __builtin_trap();
  return 0;
}
