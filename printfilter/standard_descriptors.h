#pragma once

namespace printfilter {

// A standard descriptor that the program was started without gets /dev/null (input) or
// /dev/full (output and error) before anything else is opened, so that no file or socket of the
// program takes its number and is then written to as standard output, or replaced.
void fill_closed_standard_descriptors();

}  // namespace printfilter
