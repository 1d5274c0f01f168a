#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace cups {

// What pclprinter says on standard error of each job that it files: "pclprinter: filed PATH
// (N sheets)" for a PDF, "pclprinter: kept PATH: REASON" for a job that could not be drawn and
// is kept as its bytes, "pclprinter: lost a job: REASON" for one that the folder did not take.
// Any other line is a message of its own.
struct FiledJob {
  std::string path;
  long sheets = 0;
  bool operator==(const FiledJob&) const = default;
};
struct KeptJob {
  std::string path;
  std::string reason;
  bool operator==(const KeptJob&) const = default;
};
struct LostJob {
  std::string reason;
  bool operator==(const LostJob&) const = default;
};
struct OtherLine {
  std::string text;
  bool operator==(const OtherLine&) const = default;
};
using FilingLine = std::variant<FiledJob, KeptJob, LostJob, OtherLine>;

// One line of pclprinter's standard error, without its line end. A kept job's path is in
// `folder`, whose own name may hold ": ", so its reason is what follows the first ": " after it.
FilingLine read_filing_line(std::string_view line, std::string_view folder);

}  // namespace cups
