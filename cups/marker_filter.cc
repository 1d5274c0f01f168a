// laserkit-markers: marked-up text through the marker filter, from a fresh state for every job
// and every copy, each copy between printer resets. LineEnds=CRLF (the queue's default) first
// makes each lone LF CR LF.

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "cups/filter_main.h"
#include "cups/line_ends.h"
#include "printfilter/filter.h"
#include "printfilter/filter_bulk.h"

namespace {

// A printer reset: before the job and after every copy, so that no style, orientation or font
// that a copy leaves on reaches the next copy or the next job.
constexpr std::string_view kPrinterReset =
    "\x1b"
    "E";

// LineEnds: CRLF (also when not set) or Unchanged, in any case; any other value is CRLF, said.
bool adds_carriage_returns(const cups::JobOptions& options, cups::Messages& messages) {
  std::optional<std::string> line_ends = options.find("LineEnds");
  if (!line_ends) return true;
  std::string value = *line_ends;
  for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (value == "unchanged") return false;
  if (value != "crlf")
    messages.warning("LineEnds=" + *line_ends + " is neither CRLF nor Unchanged: CRLF");
  return true;
}

// The end of a copy: what the filter still holds, then as many zero bytes as the data that a
// "W" announced still wants, so that the printer takes the reset after them as a reset.
void end_copy(printfilter::FilterState& state, platform::OutputStream& printer) {
  printfilter::PrinterOutput held;
  printfilter::send_held_bytes(state, held);
  printer.write(held.bytes());
  printer.write(
      std::string(static_cast<std::size_t>(std::max<std::int16_t>(state.raw_count, 0)), '\0'));
  printer.write(kPrinterReset);
}

// One pass of the input through a fresh filter, ended as end_copy ends it (also when the input
// broke off); the input's error when it could not be read.
platform::Result<void> filter_input(platform::InputStream& input, bool add_carriage_returns,
                                    platform::OutputStream& printer) {
  printfilter::FilterState state;
  printfilter::reset_filter(state);
  printfilter::PrinterOutput filtered;
  cups::LoneLineFeeds line_ends;
  std::vector<std::uint8_t> text;
  for (;;) {
    std::span<const unsigned char> bytes = input.available();
    if (bytes.empty()) break;
    std::span<const std::uint8_t> in = bytes;
    if (add_carriage_returns) {
      text.clear();
      line_ends.translate(bytes, text);
      in = text;
    }
    printfilter::filter_bytes(state, in, filtered);
    printer.write(filtered.bytes());
    filtered.clear();
    input.consume(bytes.size());
    if (printer.failed()) return {};
  }
  end_copy(state, printer);
  if (input.failed()) return *input.error();
  return {};
}

int filter_job(const cups::FilterRun& run) {
  auto input = cups::open_job_input(run.job, platform::StreamMode::binary);
  if (!input) {
    run.messages.error("cannot read the job: " + input.error().message());
    return cups::kFilterFailed;
  }
  bool add_carriage_returns = adds_carriage_returns(run.options, run.messages);
  auto standard_output = platform::standard_output_stream(platform::StreamMode::binary);
  platform::OutputStream& printer = *standard_output;
  printer.write(kPrinterReset);
  for (long copy = 1; copy <= run.job.copies && !printer.failed(); ++copy) {
    if (copy > 1) {
      if (auto rewound = (*input)->seek(0); !rewound) {
        run.messages.error("cannot read the job again: " + rewound.error().message());
        return cups::finish_printer_output(printer, run.messages, cups::kFilterFailed);
      }
    }
    if (platform::Result<void> filtered = filter_input(**input, add_carriage_returns, printer);
        !filtered) {
      run.messages.error("cannot read the job: " + filtered.error().message());
      return cups::finish_printer_output(printer, run.messages, cups::kFilterFailed);
    }
  }
  return cups::finish_printer_output(printer, run.messages, cups::kFilterConverted);
}

}  // namespace

int main(int argc, char** argv) {
  return cups::filter_main(argc, argv, "laserkit-markers", filter_job);
}
