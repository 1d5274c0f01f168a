#pragma once

#include <memory>
#include <string>

#include "platform/printer/printer_destination.h"
#include "platform/printer/printer_port.h"
#include "platform/result.h"

namespace platform {

// A printer that is a file to look at: the destinations pdf:PATH and png:PATTERN. The port keeps
// the job's bytes in a private temporary file and, when the job ends, has pclrender draw them
// there (see pclrender_run.h); a render that fails makes the close fail, and one that works is told
// with where the pages went. Like a file, the destination takes one job at a time: a lock of the
// user's own (see private_lock.h) is held from open to close, and past the end of a renderer
// that a signal stops. "pdf:-" draws the PDF on standard output, and the program's own lines
// go to standard error from then on.
Result<std::unique_ptr<PrinterPort>> open_render_port(int printer, const PrinterDestination& where,
                                                      const std::string& name);

// A PNG pattern holds exactly one "%d", the sheet number, and no other "%".
bool valid_png_pattern(const std::string& pattern);

}  // namespace platform
