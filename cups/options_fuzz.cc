// Option strings as the scheduler passes them, and PPD files: nothing may overrun, and every
// option found has a name and no more than the input held ("true" or "false" for a name alone).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cups/options.h"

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
  return 0;
}
