#pragma once

#include "platform/resident_link.h"
#include "printfilter/vector_machine.h"

namespace printfilter {

// What the vectors hold on Linux, where the resident copy keeps them.
inline constexpr Handler kNoHandler = 0;
// The previous printer handler: a program's bytes go to its own LPT1 as they are.
inline constexpr Handler kStraightToPrinter = 1;
// The filter's entry.
inline constexpr Handler kFilterEntry = 2;

// The resident copy's life: holds the vectors and the filter, and serves the requests of
// programs that print and of ZENKO runs, one whole write at a time in the order they come,
// until its socket's name is gone from the runtime directory.
void serve_resident(platform::ResidentListener& listener);

}  // namespace printfilter
