// laserkit-twoup: a text job as a two-up listing, the job's title in every header. Each copy is
// the whole listing again; every sheet is reported to the page log as it goes to the printer.
#include <unistd.h>

#include <cstring>

#include "cups/descriptor_output.h"
#include "cups/filter_main.h"
#include "platform/clock.h"
#include "twoup/page_formatter.h"

namespace {

constexpr unsigned char kFormFeed = 0x0C;

// Standard output that counts sheets: the formatter writes FF only to eject one (the form
// feeds of the text end pages and are not written, and the title has no control bytes). Its
// buffers are sent, and their sheets reported, from a thread of the stream's own while the
// next are laid out; nothing else writes messages until the stream is flushed.
class SheetCountingOutput : public cups::DescriptorOutput {
 public:
  explicit SheetCountingOutput(cups::Messages& messages)
      : DescriptorOutput(STDOUT_FILENO, platform::StreamMode::text, Sending::in_background),
        messages_(messages) {}
  ~SheetCountingOutput() override { static_cast<void>(close()); }

  // Starts counting again for the next copy.
  void new_copy() { sheet_ = 0; }

 protected:
  platform::Result<void> sink(std::span<const unsigned char> bytes) override {
    platform::Result<void> sent = DescriptorOutput::sink(bytes);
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
  auto input = cups::open_job_input(run.job, platform::StreamMode::text);
  if (!input) {
    run.messages.error("cannot read the job: " + input.error().message());
    return cups::kFilterFailed;
  }
  std::string name = cups::printable_title(run.job.title);
  SheetCountingOutput printer(run.messages);
  for (long copy = 1; copy <= run.job.copies && !printer.failed(); ++copy) {
    if (copy > 1) {
      printer.flush();
      printer.new_copy();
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
