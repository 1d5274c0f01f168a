// Feeds arbitrary text and names to the formatter, with options that the input chooses, from
// memory and from a file (which is told apart as UTF-8 by seeking back), and checks the layout
// limits on what comes out, and that the fast layout prints what the plain one does.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "twoup/page_formatter.h"

namespace {

// What the printer receives for the input under `name`.
std::string list(std::unique_ptr<platform::InputStream> input, std::string_view name,
                 const twoup::ListingOptions& options,
                 twoup::PageFormatter::Kernel kernel = twoup::PageFormatter::Kernel::fast) {
  const platform::FixedClock clock({1987, 6, 15, 9, 5, 0, 0});
  platform::MemoryOutput printer(platform::StreamMode::text);
  twoup::PageFormatter(printer, clock, options, kernel).list_file(*input, name);
  printer.flush();
  return std::string(printer.text());
}

std::unique_ptr<platform::InputStream> file_of(std::string_view text) {
  int fd = ::memfd_create("fuzz", 0);
  if (fd < 0) std::abort();
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
  auto input = platform::InputStream::open("/proc/self/fd/" + std::to_string(fd),
                                           platform::StreamMode::binary);
  ::close(fd);
  if (!input) std::abort();
  return std::move(*input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte says how much of the rest is the name, the second which options apply.
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t name_size = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % 64;
  bytes.remove_prefix(bytes.empty() ? 0 : 1);
  const unsigned choice = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]);
  bytes.remove_prefix(bytes.empty() ? 0 : 1);
  twoup::ListingOptions options;
  options.line_numbers = choice & 1;
  if (choice & 2) options.tab_size = 1 + static_cast<int>(choice >> 5) * 10;
  if (choice & 4) options.pages.add(2, 3);
  options.encoding = static_cast<twoup::InputEncoding>((choice >> 3) & 3);
  if (choice & 0x80) options.control_characters = twoup::ControlCharacters::shown;
  name_size = std::min(name_size, bytes.size());
  const std::string_view name = bytes.substr(0, name_size);
  const std::string_view text = bytes.substr(name_size);

  const std::string in_memory =
      list(platform::InputStream::from_bytes(text, platform::StreamMode::binary), name, options);
  const std::string from_file = list(file_of(text), name, options);
  // Both ways of reading give the same listing, and so does the plain layout.
  if (in_memory != from_file) std::abort();
  if (from_file != list(file_of(text), name, options, twoup::PageFormatter::Kernel::plain)) {
    std::abort();
  }

  // Every sheet is ejected (and PC-8, where selected, given up), and no input byte costs more
  // than a fresh sheet's worth of output.
  std::string_view printed = from_file;
  const std::string_view restore = twoup::kRestoreFont;
  if (printed.size() >= restore.size() &&
      printed.substr(printed.size() - restore.size()) == restore) {
    printed.remove_suffix(restore.size());
  }
  constexpr std::size_t kSheetBytes = 600;
  if (options.pages.selects(1) && (printed.empty() || printed.back() != '\f')) std::abort();
  if (printed.size() > kSheetBytes * (1 + text.size())) std::abort();
  // Headers hold no control byte of the name: CR never comes from the text, so each "\rFile: "
  // begins a header, and 40 columns of name follow.
  for (std::size_t at = 0; (at = printed.find("\rFile: ", at)) != std::string_view::npos; ++at) {
    std::string_view shown = printed.substr(at + 7, twoup::kHeaderNameColumns);
    for (unsigned char c : shown) {
      if (c < 0x20 || c == 0x7F) std::abort();
    }
  }
  return 0;
}
