#pragma once

#include <memory>
#include <string_view>

#include "platform/input_stream.h"
#include "platform/result.h"

namespace twoup {

// How headers and messages name standard input.
inline constexpr std::string_view kStandardInputName = "standard input";

// Standard input as a stream of its bytes that can seek, as the formatter needs to tell UTF-8
// and where a 1Ah byte ended the text: a regular
// file at its start is read in place; anything else (a pipe, a terminal, a file read part way)
// is first copied to an unnamed temporary file, until its end.
platform::Result<std::unique_ptr<platform::InputStream>> open_standard_input();

}  // namespace twoup
