/*
 * Sends files or standard input to a printer device, one after another in the order given. parse()
 * turns the command line into a Request, then run_lpcopy() opens the printer once and passes each
 * input through copy(). An unreadable input is reported and the next one tried, while a failed
 * printer ends the copying. Progress shares the error stream with the messages, so its line is
 * cleared before a message is written during the copying.
 */
#include "lpcopy/lpcopy.h"

#include <chrono>
#include <optional>
#include <span>
#include <vector>

#include "platform/device_name.h"
#include "platform/lone_line_feeds.h"
#include "platform/output_stream.h"
#include "platform/progress_line.h"
#include "platform/visible_text.h"

namespace lpcopy {
namespace {

constexpr std::string_view kDefaultDevice = "LPT1";

struct Request {
  std::string device{kDefaultDevice};
  std::vector<std::string> files;
  bool help = false;
  bool version = false;
  bool text = false;
};

std::optional<Request> parse(std::span<const std::string> arguments, std::ostream& err) {
  Request request;
  // Recognised only as the sole argument; beside other words it is not a request for the version.
  if (arguments.size() == 1 && arguments.front() == "--version") {
    request.version = true;
    return request;
  }
  bool options = true;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (options && word == "--") {
      options = false;
    } else if (options && (word == "-h" || word == "--help")) {
      request.help = true;
    } else if (options && word == "-t") {
      request.text = true;
    } else if (options && word == "-d") {
      // The next word is taken whatever it looks like, so -d -t names a device called -t.
      if (++i == arguments.size()) {
        err << "lpcopy: -d needs a device name\n" << kLpcopyUsageText;
        return std::nullopt;
      }
      request.device = arguments[i];
    } else if (options && word.size() > 1 && word[0] == '-') {
      err << "lpcopy: unknown option " << platform::visible_text(word) << "\n" << kLpcopyUsageText;
      return std::nullopt;
    } else {
      // A lone - lands here because an option needs more than one character, and so does each word
      // after --.
      request.files.push_back(word);
    }
  }
  // Checked after the loop, so only the last -d counts, and a bad device is refused even beside
  // -h.
  if (!platform::printer_number(request.device)) {
    err << "lpcopy: " << platform::visible_text(request.device)
        << " is not a printer device (LPT1, LPT2, LPT3, PRN)\n";
    return std::nullopt;
  }
  if (request.files.empty()) request.files.push_back("-");
  return request;
}

// A file name as a message quotes it.
std::string shown(const std::string& name) { return platform::visible_text(name); }

// How the progress line of a long job appears and is redrawn.
constexpr platform::ProgressLine::Pace kProgressPace{.interval = std::chrono::milliseconds(200)};

// "lpcopy: N bytes sent", rewritten in place on a terminal while a job lasts, gone at its end.
class Progress {
 public:
  Progress(std::ostream& err, platform::ProgressLine::Shown shown)
      : line_(err, shown, kProgressPace) {}

  void sent(std::size_t count) {
    bytes_ += count;
    // The total is raised first because the function handed over reads it when called.
    line_.update([this] { return "lpcopy: " + std::to_string(bytes_) + " bytes sent"; });
  }
  // Clears the line, before a message or at the end.
  void clear() { line_.clear(); }

 private:
  platform::ProgressLine line_;
  std::size_t bytes_ = 0;
};

// Copies one input to the printer; the input's error when it could not be read.
// With -t, through `line_ends`, across the buffers of a file too.
platform::Result<void> copy(platform::InputStream& in, platform::OutputStream& printer,
                            platform::LoneLineFeeds* line_ends, Progress& progress) {
  for (;;) {
    std::span<const unsigned char> bytes = in.available();
    // Either the end of the input or a read failure; failed() tells them apart after the loop.
    if (bytes.empty()) break;
    if (line_ends) {
      line_ends->translate(bytes,
                           [&printer](std::span<const unsigned char> run) { printer.write(run); });
    } else {
      printer.write(bytes);
    }
    // Released only after the write, as bytes is a view of memory that the stream holds.
    in.consume(bytes.size());
    // Counts what was read, so the CRs that -t adds are not included.
    progress.sent(bytes.size());
    // A printer failure is not the input's error, so this returns success; run_lpcopy() then asks
    // the printer itself.
    if (printer.failed()) return {};
  }
  if (in.failed()) return *in.error();
  return {};
}

}  // namespace

int run_lpcopy(std::span<const std::string> arguments, const StandardInputOpener& standard_input,
               std::ostream& out, std::ostream& err, platform::ProgressLine::Shown progress_line) {
  std::optional<Request> request = parse(arguments, err);
  if (!request) return kLpcopyUsage;
  if (request->help || request->version) {
    if (request->help) {
      out << kLpcopyUsageText;
    } else {
      out << "lpcopy (laserkit) " << LASERKIT_VERSION << "\n";
    }
    // Flushed before the test, so that a write error held back by buffering still reaches the exit
    // code.
    out.flush();
    if (out) return kLpcopyOk;
    err << "lpcopy: standard output: write error\n";
    return kLpcopyOutputFailed;
  }
  // Opened before the inputs, so a printer that cannot be opened leaves them unread.
  platform::Result<std::unique_ptr<platform::OutputStream>> printer =
      platform::open_output(request->device, platform::StreamMode::binary);
  if (!printer) {
    err << "lpcopy: " << printer.error().message() << "\n";
    return kLpcopyPrinterFailed;
  }
  int status = kLpcopyOk;
  Progress progress(err, progress_line);
  // One object serves all the files, so its state carries over from the end of one to the start of
  // the next.
  platform::LoneLineFeeds line_ends;
  for (const std::string& file : request->files) {
    bool from_stdin = file == "-";
    platform::Result<std::unique_ptr<platform::InputStream>> in =
        from_stdin ? standard_input()
                   : platform::InputStream::open(file, platform::StreamMode::binary);
    if (!in) {
      progress.clear();
      err << "lpcopy: " << (from_stdin ? std::string("standard input") : shown(in.error().target))
          << ": " << in.error().reason() << "\n";
      status = kLpcopyInputFailed;
      continue;
    }
    platform::Result<void> copied =
        copy(**in, **printer, request->text ? &line_ends : nullptr, progress);
    if (!copied) {
      progress.clear();
      err << "lpcopy: " << (from_stdin ? std::string("standard input") : shown(file)) << ": "
          << copied.error().reason() << "\n";
      status = kLpcopyInputFailed;
    }
    if ((*printer)->failed()) break;
  }
  // Closed even when a failed write ended the loop; a failure here outranks an input error kept in
  // status.
  platform::Result<void> closed = (*printer)->close();
  progress.clear();
  if (!closed) {
    err << "lpcopy: " << closed.error().message() << "\n";
    return kLpcopyPrinterFailed;
  }
  return status;
}

}  // namespace lpcopy
