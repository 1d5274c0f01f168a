#pragma once

#include <optional>

#include "cups/options.h"
#include "platform/result.h"
#include "printerfacts/papers.h"

namespace cups {

// The papers of the laserkit queues: those the printer offers (printerfacts::paper_named).
using printerfacts::Paper;

// The paper that a job asks for: its own PageSize, else its own media, else the queue's
// PageSize; none where nothing names one. A size that is none of the three is refused: the
// error's target is the option and its value, its detail the reason.
platform::Result<std::optional<Paper>> job_paper(const JobOptions& options);

}  // namespace cups
