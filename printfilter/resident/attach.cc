// Linked into a printing program, puts the filter's entry in front of its printers.
#include <errno.h>
#include <unistd.h>

#include <string>

#include "printfilter/resident/filter_entry.h"

namespace {

void tell(std::string_view what) {
  std::string line = std::string(program_invocation_short_name) + ": " + std::string(what) + "\n";
  [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

struct Attach {
  Attach() { platform::register_print_handler(&entry); }
  printfilter::resident::FilterEntry entry{tell};
} attached;

}  // namespace
