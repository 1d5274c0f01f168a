#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "picprint/keyletter/key_letter_parser.h"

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
  // The positional arguments. Nothing is opened while the command line is read: an output is
  // emptied only once the picture is known to be one.
  std::optional<std::string> picture_name;
  std::optional<std::string> output_name;
};

// The name that stands for standard input as the picture and standard output as the output.
inline constexpr const char* kStandardStream = "-";

// What `zov --help` prints: the usage text, with the Linux forms of the names.
std::string help_text();
// What `zov --version` prints.
std::string version_text();

// The value of -c: 1 to 99, else 1 with a message on `err`.
std::int16_t copies_from(const std::string& text, std::ostream& err);
// The value of -p: 100, 150 or 300, else 100 with a message on `err`.
std::int16_t resolution_from(const std::string& text, std::ostream& err);
// The value of -x and -y: inches read like a decimal number (0 for no number), in decipoints
// truncated toward zero, held to the 16-bit range.
std::int16_t decipoints_from(const std::string& text);
// The value of -x and -y for zov: as decipoints_from, for a text that is one decimal number
// (blanks around it allowed); none for any other.
std::optional<std::int16_t> position_from(const std::string& text);
// A position that leaves no part of the framed picture on the largest sheet (legal) at the
// job's resolution goes back to its default, with a message on `err` as a refused -x or -y.
void keep_picture_on_page(JobSettings& settings, std::ostream& err);

// The program's command line for the key-letter parser: handlers that fill `settings`.
keyletter::ArgumentDescription describe_arguments(JobSettings& settings, std::ostream& err);

}  // namespace picprint
