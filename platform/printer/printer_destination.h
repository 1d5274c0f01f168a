#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

// Where a printer's bytes go. Set per printer by the environment variable LPT1, LPT2 or LPT3,
// in the style of a print queue's device URI:
//   PATH                 a file (appended to) or a device such as /dev/usb/lp0
//   socket://HOST[:PORT] a network printer's raw port, 9100 when no port is given; the scheme
//                        in any case, an IPv6 address in brackets, PORT from 1 to 65535
//   |COMMAND             piped into a shell command, such as `lp -d QUEUE -o raw`
//   pdf:PATH, png:PATTERN  each job drawn by pclrender into a PDF, or PNG files (one %d)
// Without the variable, LPTn is /dev/lp(n-1).
struct PrinterDestination {
  enum class Kind { path, socket, command, render };
  Kind kind = Kind::path;
  std::string path;           // Kind::path
  std::string host;           // Kind::socket, without brackets
  std::string port;           // Kind::socket, digits only
  std::string command;        // Kind::command
  std::string render_output;  // Kind::render: the PDF, or the PNG pattern
  bool render_png = false;    // Kind::render
  bool configured = false;    // set by the environment rather than the default /dev/lpN

  // How the destination is named in messages: "LPT1 (/dev/lp0)", "LPT2 (socket://[::1]:9100)".
  std::string describe(int printer) const;
};

// Fails, naming the printer and the setting, for a socket address that names no port or host.
Result<PrinterDestination> parse_destination(std::string_view text, int printer);

// The destination of printer 0..2 as the environment sets it now.
Result<PrinterDestination> destination_of(int printer);

// "LPT1" for printer 0.
std::string printer_device_name(int printer);

}  // namespace platform
