/*
 * Picks one document's name by using the number in its spool file name as a position in the list
 * of names from the options. Wherever a check fails, the job's title is returned instead.
 */
#include "cups/document_name.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

namespace cups {
namespace {

// The document's number from the scheduler's spool file name "dJJJJJ-NNN"; none for another.
std::optional<std::size_t> spooled_document_number(std::string_view path) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
  std::string_view name = path.substr(path.rfind('/') + 1);
  std::size_t dash = name.find('-');
  auto digits = [](std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (name.size() < 2 || name[0] != 'd' || dash == std::string_view::npos ||
      !digits(name.substr(1, dash - 1)) || !digits(name.substr(dash + 1)))
    return std::nullopt;
  std::size_t number = 0;
  std::string_view document = name.substr(dash + 1);
  auto [end, error] = std::from_chars(document.data(), document.data() + document.size(), number);
  // A number too large for size_t ends here as an error; leading zeros are fine, so "002" gives 2.
  if (error != std::errc() || number == 0) return std::nullopt;
  return number;
}

}  // namespace

std::string document_name(const FilterJob& job, const JobOptions& options) {
  std::vector<std::string> names = options.all_in_job("document-name-supplied");
  if (names.empty() || job.title != names.front()) return job.title;
  std::optional<std::size_t> number = job.file ? spooled_document_number(*job.file) : std::nullopt;
  if (!number || *number > names.size()) return job.title;
  // Documents count from 1: number 2 takes names[1].
  return names[*number - 1];
}

}  // namespace cups
