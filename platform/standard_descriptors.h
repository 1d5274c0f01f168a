#pragma once

namespace platform {

// A standard descriptor that the program was started without gets /dev/null (input) or
// /dev/full (output and error) before anything else is opened, so that no file or socket of the
// program takes its number and is then read as standard input or written with the messages;
// lost messages still fail their writes.
void fill_closed_standard_descriptors();

}  // namespace platform
