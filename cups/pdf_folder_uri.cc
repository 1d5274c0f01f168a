/*
 * Turns a device URI into the folder it names, or into a refusal that also shows the right form.
 * The scheme is taken off first, then an empty host; what is left must be an absolute path with no
 * query or fragment, and its escapes are decoded last.
 */
#include "cups/pdf_folder_uri.h"

#include <optional>

namespace cups {
namespace {

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

platform::Error refused(std::string_view uri, std::string_view why) {
  return platform::Error{"", std::string(uri), 0,
                         std::string(why) + " (the device is " + std::string(kPdfBackendScheme) +
                             ":/FOLDER, such as " + std::string(kPdfBackendScheme) + ":" +
                             std::string(kDefaultPdfFolder) + ")"};
}

}  // namespace

platform::Result<std::string> pdf_folder_of_uri(std::string_view uri) {
  std::string scheme = std::string(kPdfBackendScheme) + ":";
  if (!uri.starts_with(scheme)) return refused(uri, "not a URI of this backend");
  std::string_view path = uri.substr(scheme.size());
  if (path.starts_with("//")) {
    path.remove_prefix(2);
    if (!path.starts_with('/')) return refused(uri, "a folder of another host");
  }
  // Looked for before decoding, so an escaped %3F or %23 can still put a ? or # in the folder's
  // name.
  if (path.find_first_of("?#") != std::string_view::npos) {
    return refused(uri, "a query or fragment, which this backend does not take");
  }
  if (!path.starts_with('/')) return refused(uri, "names no absolute folder");
  std::string folder;
  for (std::size_t at = 0; at < path.size(); ++at) {
    if (path[at] != '%') {
      folder += path[at];
      continue;
    }
    // The bounds are checked first, so an escape cut off by the end of the path, as in "a%2", has
    // no low digit and is refused.
    std::optional<int> high = at + 1 < path.size() ? hex_digit(path[at + 1]) : std::nullopt;
    std::optional<int> low = at + 2 < path.size() ? hex_digit(path[at + 2]) : std::nullopt;
    if (!high || !low) return refused(uri, "a % that two hex digits do not follow");
    char byte = static_cast<char>(*high * 16 + *low);
    if (byte == '\0') return refused(uri, "a %00, which no folder name holds");
    folder += byte;
    // Skips the two digits; the loop steps over the % itself. For %20 the byte is 2 * 16 + 0 = 32,
    // a space.
    at += 2;
  }
  return folder;
}

}  // namespace cups
