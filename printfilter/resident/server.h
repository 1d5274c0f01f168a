#pragma once

#include "printfilter/resident/runtime_dir.h"
#include "printfilter/resident/transport.h"

namespace printfilter::resident {

// The resident copy's life: keeps whether the filter is on and the filter's state, answers
// the requests of ZENKO runs, and lends the state to one printing job at a time, the others waiting
// in the order they asked. Ends once its directory or its socket's name is gone.
void serve_resident(Listener& listener, const RuntimeDir& dir);

}  // namespace printfilter::resident
