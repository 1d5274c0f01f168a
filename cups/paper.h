#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cups/options.h"

namespace cups {

// The papers of the laserkit queues.
enum class Paper { letter, a4, legal };

// The paper that a PageSize or media value names: Letter, A4 or Legal in any case, or their
// PWG media names (na_letter_8.5x11in, iso_a4_210x297mm, na_legal_8.5x14in); none for others.
std::optional<Paper> named_paper(std::string_view value);

// The paper that a job asks for: its own PageSize, else its own media, else the queue's
// PageSize; none where nothing names one. A size that is none of the three is refused, with
// the reason.
struct PaperChoice {
  std::optional<Paper> paper;
  std::optional<std::string> refusal;
};
PaperChoice job_paper(const JobOptions& options);

}  // namespace cups
