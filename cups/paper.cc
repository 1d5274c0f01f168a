#include "cups/paper.h"

#include <string>
#include <string_view>

namespace cups {
namespace {

platform::Result<std::optional<Paper>> paper_of(std::string_view option, const std::string& value) {
  if (std::optional<Paper> paper = printerfacts::paper_named(value)) return paper;
  return platform::Error{{},
                         std::string(option) + "=" + value,
                         0,
                         "the printer has Letter, A4 and Legal paper and no other"};
}

}  // namespace

platform::Result<std::optional<Paper>> job_paper(const JobOptions& options) {
  // The scheduler adds the PageSize that a job's media names, where the PPD has that size; a
  // media that it has not is left as media alone, and so is refused here.
  if (auto size = options.find_in_job("PageSize")) return paper_of("PageSize", *size);
  if (auto media = options.find_in_job("media")) return paper_of("media", *media);
  if (auto size = options.find("PageSize")) return paper_of("PageSize", *size);
  return std::optional<Paper>();
}

}  // namespace cups
