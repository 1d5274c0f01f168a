#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cups {

// One job or queue option, such as Negative=True.
struct Option {
  std::string name;
  std::string value;
  bool operator==(const Option&) const = default;
};

// Whether two option names (or keywords) are the same without regard to case.
bool same_name(std::string_view a, std::string_view b);

// The options of a job as the scheduler passes them: "name=value" words separated by blanks,
// values in single or double quotes or with backslash escapes, "name" alone for true and
// "noname" for false. Words without a name are skipped.
std::vector<Option> parse_options(std::string_view text);

// The defaults of a queue's PPD: the "*DefaultName: Value" lines.
std::vector<Option> ppd_defaults(std::string_view ppd);

// The options that a job runs with: its own first, then the queue's defaults.
class JobOptions {
 public:
  JobOptions(std::vector<Option> job, std::vector<Option> queue_defaults)
      : job_(std::move(job)), defaults_(std::move(queue_defaults)) {}

  // The value of an option, its name matched without regard to case.
  std::optional<std::string> find(std::string_view name) const;
  // The value that the job itself gives an option, with no regard to the queue's defaults.
  std::optional<std::string> find_in_job(std::string_view name) const;
  // Every value that the job gives an option, in the order given (some come once a document).
  std::vector<std::string> all_in_job(std::string_view name) const;
  // An option whose value is true, yes or on (any case); false when it is absent.
  bool is_on(std::string_view name) const;

 private:
  std::vector<Option> job_;
  std::vector<Option> defaults_;
};

}  // namespace cups
