#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "picprint/keyletter/key_letter_parser.h"
#include "platform/input_stream.h"
#include "platform/output_stream.h"
#include "platform/result.h"

namespace picprint {

// The job settings that the command line sets, with their defaults.
struct JobSettings {
  std::int16_t copies = 1;
  std::int16_t resolution = 100;  // dots per inch
  std::int16_t horizontal = 810;  // decipoints
  std::int16_t vertical = 360;    // decipoints
  std::int16_t negative = 0;      // counters: on when not 0
  std::int16_t no_eject = 0;
  std::int16_t title = 0;
  int positional_count = 0;
  // Opened at once by the positional handler, as their names are met; a failure is kept.
  std::optional<platform::Result<std::unique_ptr<platform::InputStream>>> picture;
  std::optional<platform::Result<std::unique_ptr<platform::OutputStream>>> output;
};

// The value of -c: 1 to 99, else 1 with a message on `err`.
std::int16_t copies_from(const std::string& text, std::ostream& err);
// The value of -p: 100, 150 or 300, else 100 with a message on `err`.
std::int16_t resolution_from(const std::string& text, std::ostream& err);
// The value of -x and -y: inches read like a decimal number (0 for no number), in decipoints
// truncated toward zero, held to the 16-bit range.
std::int16_t decipoints_from(const std::string& text);

// The program's command line for the key-letter parser: handlers that fill `settings` and
// open the picture and the output.
keyletter::ArgumentDescription describe_arguments(JobSettings& settings, std::ostream& err);

}  // namespace picprint
