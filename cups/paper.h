#pragma once

#include <optional>
#include <string_view>

#include "cups/options.h"
#include "platform/result.h"

namespace cups {

// The papers of the laserkit queues.
enum class Paper { letter, a4, legal };

// The paper that a PageSize or media value names: Letter, A4 or Legal in any case, or their
// PWG media names (na_letter_8.5x11in, iso_a4_210x297mm, na_legal_8.5x14in); none for others.
std::optional<Paper> named_paper(std::string_view value);

// The paper that a job asks for: its own PageSize, else its own media, else the queue's
// PageSize; none where nothing names one. A size that is none of the three is refused: the
// error's target is the option and its value, its detail the reason.
platform::Result<std::optional<Paper>> job_paper(const JobOptions& options);

}  // namespace cups
