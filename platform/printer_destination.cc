/*
 * Turns the text of an environment variable into the place where a printer's bytes go.
 * destination_of reads the variable named after the device, parse_destination picks the kind from
 * the text's prefix and fills that kind's fields, and describe writes the result back as text for
 * messages. Printers count from 0 in the code but from 1 in device names.
 */
#include "platform/printer_destination.h"

#include <cstdlib>

namespace platform {
namespace {

constexpr std::string_view kSocketScheme = "socket://";
constexpr std::string_view kDefaultRawPort = "9100";

}  // namespace

std::string printer_device_name(int printer) { return "LPT" + std::to_string(printer + 1); }

// Text that matches no prefix is taken as a path, so there is no error result. Empty text means
// the default device.
PrinterDestination parse_destination(std::string_view text, int printer) {
  PrinterDestination destination;
  destination.configured = !text.empty();
  if (text.empty()) {
    destination.path = "/dev/lp" + std::to_string(printer);
  } else if (text.front() == '|') {
    destination.kind = PrinterDestination::Kind::command;
    destination.command = std::string(text.substr(1));
  } else if (text.starts_with("pdf:") || text.starts_with("png:")) {
    destination.kind = PrinterDestination::Kind::render;
    destination.render_png = text.starts_with("png:");
    destination.render_output = std::string(text.substr(4));
  } else if (text.starts_with(kSocketScheme)) {
    destination.kind = PrinterDestination::Kind::socket;
    std::string_view address = text.substr(kSocketScheme.size());
    if (!address.empty() && address.back() == '/') address.remove_suffix(1);
    // [v6address]:port, host:port or host alone.
    std::string_view port = kDefaultRawPort;
    // For [::1]:9102 the bracket closes at index 4, so the port starts at index 6 and the host is
    // the 3 characters between the brackets.
    if (address.starts_with('[')) {
      auto close = address.find(']');
      if (close != std::string_view::npos) {
        if (address.substr(close + 1).starts_with(':')) port = address.substr(close + 2);
        address = address.substr(1, close - 1);
      }
    } else if (auto colon = address.rfind(':'); colon != std::string_view::npos) {
      port = address.substr(colon + 1);
      address = address.substr(0, colon);
    }
    destination.host = std::string(address);
    // A bare trailing colon, as in "host:", leaves the port empty and also gets 9100.
    destination.port = std::string(port.empty() ? kDefaultRawPort : port);
  } else {
    destination.path = std::string(text);
  }
  return destination;
}

PrinterDestination destination_of(int printer) {
  // getenv gives null for an unset variable, which must not reach a string_view; unset and empty
  // come out the same.
  const char* setting = std::getenv(printer_device_name(printer).c_str());
  return parse_destination(setting ? setting : "", printer);
}

std::string PrinterDestination::describe(int printer) const {
  std::string where;
  switch (kind) {
    case Kind::path:
      where = path;
      break;
    case Kind::socket:
      where = std::string(kSocketScheme) + host + ":" + port;
      break;
    case Kind::command:
      where = "|" + command;
      break;
    case Kind::render:
      where = (render_png ? "png:" : "pdf:") + render_output;
      break;
  }
  return printer_device_name(printer) + " (" + where + ")";
}

}  // namespace platform
