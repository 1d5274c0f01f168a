/*
 * Sends the named inputs, one after another, to a single printer device and turns the outcome into
 * an exit status. The whole command line is settled before the printer is opened, so a bad one
 * prints nothing. An input that fails is reported and the run goes on with the next, while a
 * printer failure ends the copying.
 */
#include "printfilter/lpcopy.h"

#include <optional>
#include <vector>

#include "platform/device_name.h"
#include "platform/output_stream.h"

namespace printfilter {
namespace {

constexpr std::string_view kDefaultDevice = "LPT1";

struct Request {
  std::string device{kDefaultDevice};
  std::vector<std::string> files;
  bool help = false;
};

std::optional<Request> parse(std::span<const std::string> arguments, std::ostream& err) {
  Request request;
  bool options = true;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (options && word == "--") {
      options = false;
    } else if (options && (word == "-h" || word == "--help")) {
      // Parsing goes on, so a bad option or device elsewhere on the line still wins over the help.
      request.help = true;
    } else if (options && word == "-d") {
      // The increment steps onto the device name, so the loop does not take it for a file as well.
      if (++i == arguments.size()) {
        err << "lpcopy: -d needs a device name\n" << kLpcopyUsageText;
        return std::nullopt;
      }
      request.device = arguments[i];
    } else if (options && word.size() > 1 && word[0] == '-') {
      err << "lpcopy: unknown option " << word << "\n" << kLpcopyUsageText;
      return std::nullopt;
    } else {
      // A lone "-" lands here too, being too short for an option, and later stands for standard
      // input, even after "--".
      request.files.push_back(word);
    }
  }
  // Checked after the loop, so with several -d options only the last one counts.
  if (!platform::printer_number(request.device)) {
    err << "lpcopy: " << request.device << " is not a printer device (LPT1, LPT2, LPT3, PRN)\n";
    return std::nullopt;
  }
  if (request.files.empty()) request.files.push_back("-");
  return request;
}

// Copies one input to the printer; false when it could not be read.
bool copy(platform::InputStream& in, platform::OutputStream& printer) {
  for (;;) {
    std::span<const unsigned char> bytes = in.available();
    if (bytes.empty()) break;
    printer.write(bytes);
    in.consume(bytes.size());
    // True although input may be left: the input is not at fault, and the caller asks the printer
    // itself.
    if (printer.failed()) return true;
  }
  return !in.failed();
}

}  // namespace

int run_lpcopy(std::span<const std::string> arguments, const StandardInputOpener& standard_input,
               std::ostream& out, std::ostream& err) {
  std::optional<Request> request = parse(arguments, err);
  if (!request) return kLpcopyUsage;
  if (request->help) {
    out << kLpcopyUsageText;
    out.flush();
    return out ? kLpcopyOk : kLpcopyPrinterFailed;
  }
  platform::Result<std::unique_ptr<platform::OutputStream>> printer =
      platform::open_output(request->device, platform::StreamMode::binary);
  if (!printer) {
    err << "lpcopy: " << printer.error().message() << "\n";
    return kLpcopyPrinterFailed;
  }
  int status = kLpcopyOk;
  for (const std::string& file : request->files) {
    bool from_stdin = file == "-";
    platform::Result<std::unique_ptr<platform::InputStream>> in =
        from_stdin ? standard_input() : platform::InputStream::open(file, platform::StreamMode::binary);
    if (!in) {
      err << "lpcopy: " << (from_stdin ? "standard input: " + in.error().reason() : in.error().message())
          << "\n";
      // Later inputs that succeed do not reset this.
      status = kLpcopyInputFailed;
      continue;
    }
    if (!copy(**in, **printer)) {
      const std::optional<platform::Error>& error = (*in)->error();
      err << "lpcopy: " << (from_stdin ? std::string("standard input") : file) << ": "
          << (error ? error->reason() : "read failed") << "\n";
      status = kLpcopyInputFailed;
    }
    if ((*printer)->failed()) break;
  }
  // Reached after a break as well; a failure here outranks an input failure in the exit status.
  platform::Result<void> closed = (*printer)->close();
  if (!closed) {
    err << "lpcopy: " << closed.error().message() << "\n";
    return kLpcopyPrinterFailed;
  }
  return status;
}

}  // namespace printfilter
