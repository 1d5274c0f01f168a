#include "twoup/job_driver.h"

#include <memory>

#include "platform/input_stream.h"
#include "platform/output_stream.h"
#include "platform/printer_port.h"
#include "twoup/exit_status.h"
#include "twoup/full_path_name.h"
#include "twoup/match_search.h"
#include "twoup/page_formatter.h"

namespace twoup {
namespace {

constexpr std::string_view kPrinterName = "lpt1";

}  // namespace

int run_twoup(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
              const platform::Clock& clock) {
  if (arguments.size() > kMaxArguments) {
    err << "Too many arguments\n";
    return kExitUsage;
  }
  if (arguments.empty()) {
    out << "I don't read minds.\n";
    return kExitUsage;
  }

  platform::end_interrupted_jobs_with(kClosingReset);
  auto printer = platform::open_output(kPrinterName, platform::StreamMode::text);
  if (!printer) {
    err << "twoup: cannot open the printer " << printer.error().message() << "\n";
    return kExitPrinterFailed;
  }
  platform::OutputStream& stream = **printer;
  stream.write(kJobSetup);
  PageFormatter formatter(stream, clock);

  for (const std::string& argument : arguments) {
    MatchSearch search(argument);
    while (search.find_match() == 0) {
      std::string name = full_path_name(search.name());
      auto input = platform::InputStream::open(search.name(), platform::StreamMode::text);
      if (!input) {
        out << "File " << name << " doesn't exist.\n";
        continue;
      }
      out << "Now printing " << name << "\n" << std::flush;
      formatter.list_file(**input, name);
      // The listing of a file that could not be read to its end is cut short: say so.
      if ((*input)->failed()) err << "twoup: " << (*input)->error()->message() << "\n";
    }
    if (search.search_state() == 0) out << "No match found for " << argument << "\n";
  }

  stream.write(kClosingReset);
  if (auto closed = stream.close(); !closed) {
    err << "twoup: printing failed: " << closed.error().message() << "\n";
    return kExitPrinterFailed;
  }
  return kExitSuccess;
}

}  // namespace twoup
