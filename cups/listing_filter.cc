// laserkit-twoup: a text job as a two-up listing, each document under its own name (or the
// job's title, where the user gave it one), printed by twoup's own listing job. The text is
// shown as text: its control characters other than tab, LF, CR and FF print as stand-ins such
// as "^[", never as commands. As for twoup, the text ends at a 1Ah (Ctrl-Z), which a warning
// reports when bytes follow it, and a CR is dropped. The job's page-ranges, sides (or Duplex)
// and media (or PageSize) are twoup's pages, duplex and paper; tab-size, line-numbers and
// encoding (or the PPD's TabSize, LineNumbers and Encoding) are twoup's too. A value the
// printer cannot print so is refused, and nothing printed; an option of CUPS's own text filter
// that a listing does not honour is named in a warning.
// Each copy is the whole listing again; every sheet of paper is reported to the page log once
// it is laid out, a few dozen at a time.
#include <unistd.h>

#include <memory>

#include "cups/document_name.h"
#include "cups/filter_main.h"
#include "cups/listing_job_options.h"
#include "platform/clock.h"
#include "twoup/listing_job.h"
#include "twoup/standard_input.h"

namespace {

// The sheets of paper of a copy, reported in blocks: the scheduler reads a few lines at once
// rather than a line a sheet, and a printer that failed gets no more of them.
class SheetReport {
 public:
  static constexpr long kSheetsAtOnce = 64;

  SheetReport(cups::Messages& messages, const platform::OutputStream& printer)
      : messages_(messages), printer_(printer) {}

  void laid_out() {
    if (++laid_out_ - reported_ >= kSheetsAtOnce) report();
  }
  void report() {
    if (laid_out_ > reported_ && !printer_.failed()) messages_.pages(reported_ + 1, laid_out_, 1);
    reported_ = laid_out_;
  }

 private:
  cups::Messages& messages_;
  const platform::OutputStream& printer_;
  long laid_out_ = 0;
  long reported_ = 0;
};

// The job's text, from its start for every copy and for the choice of its encoding: the file,
// or standard input kept in a temporary file where it cannot be read again.
platform::Result<std::unique_ptr<platform::InputStream>> open_text(const cups::FilterJob& job) {
  if (job.file) return cups::open_job_input(job, platform::StreamMode::binary);
  return twoup::open_standard_input();
}

int list_job(const cups::FilterRun& run) {
  const platform::Result<twoup::ListingOptions> chosen = cups::listing_options(run.options);
  if (!chosen) {
    run.messages.error("the printer cannot print the listing so: " + chosen.error().message() +
                       "; nothing was printed");
    return cups::kFilterFailed;
  }
  twoup::ListingOptions options = *chosen;
  options.control_characters = twoup::ControlCharacters::shown;
  for (const std::string& note : cups::unhonoured_options(run.options)) run.messages.warning(note);
  auto text = open_text(run.job);
  if (!text) {
    run.messages.error("cannot read the job: " + text.error().message());
    return cups::kFilterFailed;
  }
  platform::InputStream& input = **text;
  // A job that cannot be read at all prints nothing, not an empty page.
  if (input.available().empty() && input.failed()) {
    run.messages.error("cannot read the job: " + input.error()->message());
    return cups::kFilterFailed;
  }
  const std::string document = cups::document_name(run.job, run.options);
  const std::string name = cups::printable_title(document);
  platform::OutputStream printer(
      platform::StreamMode::text,
      std::make_unique<platform::OpenDescriptorSink>(STDOUT_FILENO, "standard output"),
      platform::OutputStream::Sending::in_background);
  for (long copy = 1; copy <= run.job.copies && !printer.failed(); ++copy) {
    if (copy > 1) {
      if (auto rewound = input.seek(0); !rewound) {
        run.messages.error("cannot read the job again: " + rewound.error().message());
        return cups::finish_printer_output(printer, run.messages, cups::kFilterFailed);
      }
    }
    SheetReport sheets(run.messages, printer);
    twoup::ListingJob job(printer, platform::system_clock(), options);
    job.formatter().on_sheet([&] { sheets.laid_out(); });
    std::optional<std::string> text_end = job.list(input, name);
    if (text_end && copy == 1) {
      run.messages.warning("the listing of " + cups::message_title(document) + " " + *text_end);
    }
    job.end();
    printer.flush();
    sheets.report();
    if (input.failed()) {
      run.messages.error("the listing was cut short: " + input.error()->message());
      return cups::finish_printer_output(printer, run.messages, cups::kFilterFailed);
    }
  }
  return cups::finish_printer_output(printer, run.messages, cups::kFilterConverted);
}

}  // namespace

int main(int argc, char** argv) {
  return cups::filter_main(argc, argv, "laserkit-twoup", list_job);
}
