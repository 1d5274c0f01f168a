#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "platform/input_stream.h"
#include "platform/result.h"

namespace printfilter {

// Exit codes of lpcopy.
inline constexpr int kLpcopyOk = 0;
inline constexpr int kLpcopyInputFailed = 1;    // a file could not be read; the others were copied
inline constexpr int kLpcopyUsage = 2;          // bad command line
inline constexpr int kLpcopyPrinterFailed = 3;  // the printer could not be opened or written

inline constexpr std::string_view kLpcopyUsageText =
    "Usage: lpcopy [-d DEVICE] [FILE]...\n"
    "Copies each FILE, or standard input when there is none or FILE is -, byte for byte to a\n"
    "printer device: DEVICE is LPT1 (the default), LPT2, LPT3 or PRN. While ZENKO's filter is on,\n"
    "the bytes go through it, so markers such as |B| become printer commands.\n"
    "Where a printer's bytes go is set by the environment variables LPT1, LPT2 and LPT3.\n";

using StandardInputOpener = std::function<platform::Result<std::unique_ptr<platform::InputStream>>()>;

// One run of lpcopy. Progress never, failures on `err`; usage on `out` for -h.
int run_lpcopy(std::span<const std::string> arguments, const StandardInputOpener& standard_input,
               std::ostream& out, std::ostream& err);

}  // namespace printfilter
