// laserkit-twoup: a text job as a two-up listing, the job's title in every header. The text is
// shown as text: its control characters other than tab, LF, CR and FF print as stand-ins such
// as "^[", never as commands. As for twoup, the text ends at a 1Ah (Ctrl-Z) and a CR is dropped.
// Each copy is the whole listing again; every sheet is reported to the page log as it goes to
// the printer.
#include <unistd.h>

#include <cstring>
#include <memory>

#include "cups/filter_main.h"
#include "cups/listing_text.h"
#include "platform/clock.h"
#include "twoup/page_formatter.h"

namespace {

constexpr unsigned char kFormFeed = 0x0C;

// Standard output that counts sheets: the formatter writes FF only to eject one (the form
// feeds of the text end pages and are not written, and the title has no control bytes). Its
// buffers are sent, and their sheets reported, from the stream's own thread while the next are
// laid out; nothing else writes messages until the stream is flushed.
class SheetCountingSink : public platform::OpenDescriptorSink {
 public:
  explicit SheetCountingSink(cups::Messages& messages)
      : OpenDescriptorSink(STDOUT_FILENO, "standard output"), messages_(messages) {}

  // Starts counting again for the next copy.
  void new_copy() { sheet_ = 0; }

  platform::Result<void> write(std::span<const unsigned char> bytes) override {
    platform::Result<void> sent = OpenDescriptorSink::write(bytes);
    if (!sent) return sent;
    // Sheets are thousands of bytes apart: memchr skips from one to the next at its full speed.
    const unsigned char* at = bytes.data();
    const unsigned char* end = at + bytes.size();
    while ((at = static_cast<const unsigned char*>(std::memchr(at, kFormFeed, end - at)))) {
      messages_.page(++sheet_, 1);
      ++at;
    }
    return sent;
  }

 private:
  cups::Messages& messages_;
  long sheet_ = 0;
};

int list_job(const cups::FilterRun& run) {
  // The shown text is kept in a file of its own, which every copy reads: the job is read once.
  cups::FilterJob read_once = run.job;
  read_once.copies = 1;
  auto job = cups::open_job_input(read_once, platform::StreamMode::text);
  if (!job) {
    run.messages.error("cannot read the job: " + job.error().message());
    return cups::kFilterFailed;
  }
  auto input = cups::shown_listing_text(**job);
  if (!input) {
    run.messages.error("cannot read the job: " + input.error().message());
    return cups::kFilterFailed;
  }
  std::string name = cups::printable_title(run.job.title);
  auto counting = std::make_unique<SheetCountingSink>(run.messages);
  SheetCountingSink& sheets = *counting;
  platform::OutputStream printer(platform::StreamMode::text, std::move(counting),
                                 platform::OutputStream::Sending::in_background);
  for (long copy = 1; copy <= run.job.copies && !printer.failed(); ++copy) {
    if (copy > 1) {
      printer.flush();
      sheets.new_copy();
      if (auto rewound = (*input)->seek(0); !rewound) {
        run.messages.error("cannot read the job again: " + rewound.error().message());
        return cups::finish_printer_output(printer, run.messages, cups::kFilterFailed);
      }
    }
    printer.write(twoup::kJobSetup);
    twoup::PageFormatter formatter(printer, platform::system_clock());
    formatter.list_file(**input, name);
    printer.write(twoup::kClosingReset);
    if ((*input)->failed()) {
      run.messages.error("the listing was cut short: " + (*input)->error()->message());
      return cups::finish_printer_output(printer, run.messages, cups::kFilterFailed);
    }
  }
  return cups::finish_printer_output(printer, run.messages, cups::kFilterConverted);
}

}  // namespace

int main(int argc, char** argv) {
  return cups::filter_main(argc, argv, "laserkit-twoup", list_job);
}
