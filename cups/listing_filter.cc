// laserkit-twoup: a text job as a two-up listing, each document under its own name (or the
// job's title, where the user gave it one). The text is shown as text: its control characters
// other than tab, LF, CR and FF print as stand-ins such as "^[", never as commands. As for
// twoup, the text ends at a 1Ah (Ctrl-Z), which a warning reports when bytes follow it, and a
// CR is dropped. The job's page-ranges, sides (or Duplex) and media (or PageSize) are twoup's
// pages, duplex and paper; tab-size, line-numbers and encoding (or the PPD's TabSize, LineNumbers
// and Encoding) are twoup's too. A value the printer cannot print so is refused, and nothing
// printed; an option of CUPS's own text filter that a listing does not honour is named in a
// warning.
// Each copy is the whole listing again; every sheet of paper is reported to the page log as it
// goes to the printer.
#include <unistd.h>

#include <cstring>
#include <memory>

#include "cups/document_name.h"
#include "cups/filter_main.h"
#include "cups/listing_job_options.h"
#include "cups/listing_text.h"
#include "platform/clock.h"
#include "twoup/page_formatter.h"

namespace {

constexpr unsigned char kFormFeed = 0x0C;

// Standard output that counts sheets of paper: the formatter writes FF only to eject a side (the
// form feeds of the text end pages and are not written, and the headers have no control
// bytes); with duplex, two sides are one sheet. Its buffers are sent, and their sheets
// reported, from the stream's own thread while the next are laid out; nothing else writes
// messages until the stream is flushed.
class SheetCountingSink : public platform::OpenDescriptorSink {
 public:
  SheetCountingSink(cups::Messages& messages, int sides_per_sheet)
      : OpenDescriptorSink(STDOUT_FILENO, "standard output"),
        messages_(messages),
        sides_per_sheet_(sides_per_sheet) {}

  // A copy has reached the printer: a sheet with only its front printed is counted, and the
  // next copy counts from 1 again (its job set-up starts it on new paper).
  void end_copy() {
    if (sides_ % sides_per_sheet_ != 0) messages_.page(sides_ / sides_per_sheet_ + 1, 1);
    sides_ = 0;
  }

  platform::Result<void> write(std::span<const unsigned char> bytes) override {
    platform::Result<void> sent = OpenDescriptorSink::write(bytes);
    if (!sent) return sent;
    // Sheets are thousands of bytes apart: memchr skips from one to the next at its full speed.
    const unsigned char* at = bytes.data();
    const unsigned char* end = at + bytes.size();
    while ((at = static_cast<const unsigned char*>(std::memchr(at, kFormFeed, end - at)))) {
      if (++sides_ % sides_per_sheet_ == 0) messages_.page(sides_ / sides_per_sheet_, 1);
      ++at;
    }
    return sent;
  }

 private:
  cups::Messages& messages_;
  const int sides_per_sheet_;
  long sides_ = 0;
};

int list_job(const cups::FilterRun& run) {
  const platform::Result<twoup::ListingOptions> chosen = cups::listing_options(run.options);
  if (!chosen) {
    run.messages.error("the printer cannot print the listing so: " + chosen.error().message() +
                       "; nothing was printed");
    return cups::kFilterFailed;
  }
  const twoup::ListingOptions& options = *chosen;
  for (const std::string& note : cups::unhonoured_options(run.options)) run.messages.warning(note);
  // The shown text is kept in a file of its own, which every copy reads: the job is read once.
  cups::FilterJob read_once = run.job;
  read_once.copies = 1;
  auto job = cups::open_job_input(read_once, platform::StreamMode::binary);
  if (!job) {
    run.messages.error("cannot read the job: " + job.error().message());
    return cups::kFilterFailed;
  }
  auto shown = cups::shown_listing_text(**job);
  if (!shown) {
    run.messages.error("cannot read the job: " + shown.error().message());
    return cups::kFilterFailed;
  }
  platform::InputStream& input = *shown->text;
  const std::string document = cups::document_name(run.job, run.options);
  std::string name = cups::printable_title(document);
  if (const auto& cut = shown->cut_short) {
    run.messages.warning("the listing of " + cups::message_title(document) +
                         " stopped at the 1Ah byte at offset " + std::to_string(cut->offset) +
                         ", with " + std::to_string(cut->bytes_after) +
                         (cut->bytes_after == 1 ? " byte" : " bytes") + " after it");
  }
  auto counting = std::make_unique<SheetCountingSink>(
      run.messages, options.duplex == twoup::Duplex::none ? 1 : 2);
  SheetCountingSink& sheets = *counting;
  platform::OutputStream printer(platform::StreamMode::text, std::move(counting),
                                 platform::OutputStream::Sending::in_background);
  const std::string setup = twoup::job_setup(options);
  for (long copy = 1; copy <= run.job.copies && !printer.failed(); ++copy) {
    if (copy > 1) {
      if (auto rewound = input.seek(0); !rewound) {
        run.messages.error("cannot read the job again: " + rewound.error().message());
        return cups::finish_printer_output(printer, run.messages, cups::kFilterFailed);
      }
    }
    printer.write(setup);
    twoup::PageFormatter formatter(printer, platform::system_clock(), options);
    formatter.list_file(input, name);
    printer.write(twoup::kClosingReset);
    printer.flush();
    if (!printer.failed()) sheets.end_copy();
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
