// Feeds arbitrary text to the formatter and checks the layout limits on what comes out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "twoup/page_formatter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const platform::FixedClock clock({1987, 6, 15, 9, 5, 0, 0});
  platform::MemoryOutput printer(platform::StreamMode::text);
  auto input = platform::InputStream::from_bytes(
      std::string_view(reinterpret_cast<const char*>(data), size), platform::StreamMode::text);
  twoup::PageFormatter(printer, clock).list_file(*input, "fuzz");
  printer.flush();
  std::string_view printed = printer.text();
  // Every sheet is ejected, and no input byte costs more than a fresh sheet's worth of output.
  constexpr std::size_t kSheetBytes = 600;
  if (printed.empty() || printed.back() != '\f') std::abort();
  if (printed.size() > kSheetBytes * (1 + size)) std::abort();
  return 0;
}
