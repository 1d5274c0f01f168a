#pragma once

#include <string>

#include "cups/filter_job.h"
#include "cups/options.h"

namespace cups {

// The name of the job's document that this run of the filter prints. The scheduler runs a
// filter once for each document of a job, all with the job's title, and gives each document's
// name in the options (document-name-supplied, once a document, in order) and its number in the
// name of the spool file (d00012-002: job 12, document 2). A title of the job's own, other than
// the first document's name (which the title is unless the user sets it), names every document;
// otherwise each document has its own name, and the title stands for one whose name is not known.
std::string document_name(const FilterJob& job, const JobOptions& options);

}  // namespace cups
