/*
 * Turns the text of a printer's environment variable into a PrinterDestination, and such a
 * destination back into the name that messages use. destination_of reads the variable and hands
 * its text to parse_destination, which tries the socket scheme first, then the bar, then the two
 * render prefixes, and takes anything else as a path. Nothing is opened or looked up here, so a
 * result means only that the text has a usable form. A refusal comes from bad_setting, which
 * quotes the whole setting.
 */
#include "platform/printer/printer_destination.h"

#include <cctype>
#include <cstdlib>

namespace platform {
namespace {

constexpr std::string_view kSocketScheme = "socket://";
constexpr std::string_view kDefaultRawPort = "9100";
constexpr long kHighestPort = 65535;

bool has_socket_scheme(std::string_view text) {
  if (text.size() < kSocketScheme.size()) return false;
  for (std::size_t i = 0; i < kSocketScheme.size(); ++i) {
    // Only the text is lowered, so kSocketScheme must stay in lower case. The cast matters because
    // tolower is undefined for a negative char.
    if (std::tolower(static_cast<unsigned char>(text[i])) != kSocketScheme[i]) return false;
  }
  return true;
}

// A port is 1 to 65535 in decimal digits, nothing else: no sign, no space, no wrap-around.
bool valid_port(std::string_view port) {
  // Five digits at most keep the value within 99999, so the sum below cannot overflow. Leading
  // zeros count too: 000009100 is refused for its length.
  if (port.empty() || port.size() > 5) return false;
  long value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= kHighestPort;
}

Error bad_setting(std::string_view text, int printer, std::string why) {
  return Error{"parse", printer_device_name(printer) + " (" + std::string(text) + ")", 0,
               std::move(why)};
}

// HOST, HOST:PORT, [V6ADDRESS] or [V6ADDRESS]:PORT, with an optional trailing slash.
Result<PrinterDestination> parse_socket(std::string_view text, int printer) {
  std::string_view address = text.substr(kSocketScheme.size());
  if (!address.empty() && address.back() == '/') address.remove_suffix(1);
  std::string_view host = address;
  std::string_view port = kDefaultRawPort;
  // Empty, or starting with the colon before the port, by the time the port is read.
  std::string_view after_host;
  if (address.starts_with('[')) {
    auto close = address.find(']');
    if (close == std::string_view::npos)
      return bad_setting(text, printer, "no ] after the address");
    // For [::1]:9102 the bracket closes at index 4, so the host is the 3 characters ::1 and
    // after_host is :9102.
    host = address.substr(1, close - 1);
    after_host = address.substr(close + 1);
    if (!after_host.empty() && after_host.front() != ':') {
      return bad_setting(text, printer, "no : between the address and the port");
    }
  } else if (auto colon = address.find(':'); colon != std::string_view::npos) {
    // With two colons and no brackets, as in ::1:9100, the port could not be told from the
    // address's last group.
    if (address.find(':', colon + 1) != std::string_view::npos) {
      return bad_setting(text, printer, "an IPv6 address goes in brackets");
    }
    host = address.substr(0, colon);
    after_host = address.substr(colon);
  }
  // A lone colon leaves an empty port, which valid_port refuses; 9100 stands in only when there is
  // no colon.
  if (!after_host.empty()) {
    port = after_host.substr(1);
    if (!valid_port(port)) {
      return bad_setting(text, printer, "the port is not a number from 1 to 65535");
    }
  }
  if (host.empty()) return bad_setting(text, printer, "no host");
  PrinterDestination destination;
  destination.kind = PrinterDestination::Kind::socket;
  destination.configured = true;
  destination.host = std::string(host);
  destination.port = std::string(port);
  return destination;
}

}  // namespace

std::string printer_device_name(int printer) { return "LPT" + std::to_string(printer + 1); }

Result<PrinterDestination> parse_destination(std::string_view text, int printer) {
  if (has_socket_scheme(text)) return parse_socket(text, printer);
  PrinterDestination destination;
  // open_path creates a missing file only when this is set.
  destination.configured = !text.empty();
  if (text.empty()) {
    destination.path = "/dev/lp" + std::to_string(printer);
  } else if (text.front() == '|') {
    if (text.find_first_not_of(" \t", 1) == std::string_view::npos) {
      return bad_setting(text, printer, "no command after the bar");
    }
    destination.kind = PrinterDestination::Kind::command;
    destination.command = std::string(text.substr(1));
  } else if (text.starts_with("pdf:") || text.starts_with("png:")) {
    // Matched in lower case only, unlike the socket scheme: PDF:x is a path.
    destination.kind = PrinterDestination::Kind::render;
    destination.render_png = text.starts_with("png:");
    destination.render_output = std::string(text.substr(4));
  } else {
    destination.path = std::string(text);
  }
  return destination;
}

Result<PrinterDestination> destination_of(int printer) {
  const char* setting = std::getenv(printer_device_name(printer).c_str());
  return parse_destination(setting ? setting : "", printer);
}

std::string PrinterDestination::describe(int printer) const {
  std::string where;
  switch (kind) {
    case Kind::path:
      where = path;
      break;
    case Kind::socket: {
      // parse_socket took the brackets off; a colon in the host shows that they are needed again
      // before the port.
      bool bracketed = host.find(':') != std::string::npos;
      where = std::string(kSocketScheme) + (bracketed ? "[" + host + "]" : host) + ":" + port;
      break;
    }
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
