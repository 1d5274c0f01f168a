#include "twoup/job_driver.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include "platform/input_stream.h"
#include "platform/interrupt.h"
#include "platform/interrupted_output.h"
#include "platform/output_stream.h"
#include "twoup/command_line.h"
#include "twoup/exit_status.h"
#include "twoup/full_path_name.h"
#include "twoup/job_progress.h"
#include "twoup/listing_job.h"
#include "twoup/match_search.h"
#include "twoup/shown_name.h"
#include "twoup/standard_input.h"

#ifndef TWOUP_VERSION
#error "TWOUP_VERSION is set by the build"
#endif

namespace twoup {
namespace {

constexpr std::string_view kPrinterName = "lpt1";
constexpr std::string_view kStandardInputWord = "-";

constexpr std::string_view kUsageLine = "Usage: twoup [OPTION]... [FILE-OR-PATTERN | -]...\n";
constexpr std::string_view kUsage =
    "Print text files two-up in landscape on the PCL printer LPT1: two pages of 66 lines\n"
    "by 80 columns on each sheet, each under a header with the name, the date and time and\n"
    "the page number.\n"
    "\n"
    "A name is that file; a name that no file has is a pattern (*, ?, [...]).\n"
    "With -, or with no argument and standard input not a terminal, standard input is listed.\n"
    "UTF-8 text prints in the printer's symbol set that has its characters (PC-8,\n"
    "Windows 1252 or ISO 8859-1); any other file goes as its bytes. With\n"
    "--encoding=latin-1, Latin-1 text prints so too.\n"
    "A binary file (a NUL byte in its first 4096 bytes) is passed over, unless --binary.\n"
    "\n"
    "Options may stand anywhere before --, which ends them. A value follows = or a blank;\n"
    "one in brackets, only =.\n"
    "  --title=NAME     NAME in every header instead of the file's name\n"
    "  --tab-size=N     tab stops every N columns (5)\n"
    "  --pages=RANGE    only the pages in RANGE of each file, such as 3, 2-5, 7- or 1,4-6\n"
    "  --line-numbers   each line of the file numbered in a column of its own\n"
    "  --duplex[=long|short]  both sides of the paper, turned about its long edge (the\n"
    "                   default) or its short one\n"
    "  --paper=PAPER    letter, a4 or legal: the printer's page size, and the layout placed\n"
    "                   on it\n"
    "  --encoding=ENC   the files' text: auto (UTF-8 when valid, else the bytes as they\n"
    "                   are), utf-8, latin-1, pc-8 or unicode (UTF-8 sent as it is, for\n"
    "                   a printer that takes Unicode text)\n"
    "  --binary         list a file with NUL bytes at its start too, as its bytes\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "LPT1 in the environment names where the printer's bytes go (see laserkit-printers(7)).\n";
constexpr std::string_view kVersion = "twoup (laserkit) " TWOUP_VERSION "\n";
constexpr std::string_view kFilterNotice =
    "twoup: the print filter of ZENKO is on: text with bars turns into printer commands\n"
    "(|B| bold, |U| underline, |1| font 1 and so on); run ZENKO again to switch it off\n";

// A NUL byte this early makes a file binary: a program, a picture, text in UTF-16.
constexpr std::size_t kBinaryLook = 4096;

// Where the first NUL byte of the start of `input` is, which makes it a binary file; nothing for
// a text file. Reads ahead, and leaves the bytes to be read.
std::optional<std::size_t> binary_mark(platform::InputStream& input) {
  std::span<const unsigned char> start = input.look_at_start();
  start = start.first(std::min(start.size(), kBinaryLook));
  auto nul = std::find(start.begin(), start.end(), 0);
  if (nul == start.end()) return std::nullopt;
  return static_cast<std::size_t>(nul - start.begin());
}

// What was written on `out` must have arrived; a run whose messages were lost fails.
int finish_output(std::ostream& out, std::ostream& err, int code) {
  out.flush();
  if (!out) {
    err << "twoup: cannot write to standard output\n" << std::flush;
    if (code == kExitSuccess) return kExitOutputFailed;
  }
  return code;
}

// Ctrl+C (or SIGTERM, SIGHUP) in the middle of a job: the listing stops at the end of the page
// it is on, that sheet is ejected and the closing reset sent, so that the printer is left as
// after a whole job and the next job does not print on the rest of this one's sheet. The run
// then ends by the signal. A printer that takes nothing for a moment is left as it is.
class InterruptedJob {
 public:
  static constexpr std::chrono::seconds kGrace{2};

  bool requested() const { return platform::interrupt_signal() != 0; }
  // The job's last line, to be said once the printer is closed, or by the signal's action when
  // the close takes longer than the run has left (a printer slow to take the job's end, a
  // command that goes on reading): the line is never lost with the run.
  void closing(std::function<void()> say_last_line) {
    std::lock_guard lock(mutex_);
    last_line_ = std::move(say_last_line);
  }
  // The printer is closed: the last line is said now, unless the action has said it.
  void closed() {
    std::lock_guard lock(mutex_);
    say_last_line();
  }
  // The job is closed (or its run is over): the signal may end the run now.
  void finished() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    done_.notify_all();
  }

 private:
  // Under the lock.
  void say_last_line() {
    if (last_line_) std::exchange(last_line_, nullptr)();
  }

  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::function<void()> last_line_;
  // Declared last: it waits for the members above, and goes first.
  platform::InterruptAction action_{[this] {
    std::unique_lock lock(mutex_);
    if (!done_.wait_for(lock, kGrace, [this] { return finished_; })) say_last_line();
  }};
};

}  // namespace

int run_twoup(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
              const platform::Clock& clock, Terminals terminals) {
  auto line = parse_command_line(arguments);
  if (!line) {
    err << "twoup: " << message_text(line.error().reason()) << "\n"
        << kUsageLine << "Try 'twoup --help' for more information.\n";
    return kExitBadCommandLine;
  }
  if (line->action != CommandLine::Action::list) {
    if (line->action == CommandLine::Action::help) {
      out << kUsageLine << kUsage;
    } else {
      out << kVersion;
    }
    return finish_output(out, err, kExitSuccess);
  }
  std::vector<std::string>& words = line->words;
  const ListingOptions& options = line->options;
  if (words.empty()) {
    if (terminals.input) {
      out << "I don't read minds.\n";
      return finish_output(out, err, kExitUsage);
    }
    words.emplace_back(kStandardInputWord);
  }

  auto printer = platform::open_output(kPrinterName, platform::StreamMode::text);
  if (!printer) {
    err << "twoup: cannot open the printer " << message_text(printer.error().message()) << "\n";
    return kExitPrinterFailed;
  }
  platform::OutputStream& stream = **printer;
  InterruptedJob interrupted;
  struct Finish {
    InterruptedJob& job;
    ~Finish() { job.finished(); }
  } finish{interrupted};
  // Said where the user sees it at once: standard output keeps its messages as they are.
  if (terminals.error && stream.filters_markers()) err << kFilterNotice;
  ListingJob job(stream, clock, options);
  PageFormatter& formatter = job.formatter();
  formatter.stop_when([&] { return interrupted.requested(); });
  using platform::ProgressLine;
  ProgressLine progress(
      err, terminals.error ? ProgressLine::Shown::on_terminal : ProgressLine::Shown::never,
      kProgressPace);
  JobCounts counts;
  auto count = [&] {
    counts.pages = formatter.pages_printed();
    counts.sheets = formatter.sheets_printed();
    counts.bytes = formatter.bytes_written();
    return counts;
  };
  formatter.on_page([&] { progress.update([&] { return progress_text(count()); }); });

  // Set when a file that the arguments name was not printed whole: the run goes on with the
  // others, and its status says so at the end.
  bool incomplete = false;
  auto report = [&](std::string_view name, const std::string& reason) {
    progress.clear();
    out << std::flush;  // the message on standard output that this explains comes first
    err << "twoup: " << message_text(name) << ": " << message_text(reason) << "\n";
  };

  auto list = [&](platform::InputStream& input, std::string_view name) {
    progress.clear();
    if (line->binary_files == CommandLine::BinaryFiles::passed_over) {
      if (std::optional<std::size_t> nul = binary_mark(input)) {
        out << "Not printing " << message_text(name) << ", a binary file\n";
        report(name, "a binary file (a NUL byte at offset " + std::to_string(*nul) +
                         "); --binary lists it");
        incomplete = true;
        return;
      }
    }
    out << "Now printing " << message_text(name) << "\n" << std::flush;
    std::optional<std::string> text_end = job.list(input, options.title ? *options.title : name);
    ++counts.files;
    if (text_end) {
      progress.clear();
      err << "twoup: " << message_text(name) << ": the listing " << *text_end << "\n";
    }
    // The listing of a file that could not be read to its end is cut short: say so.
    if (input.failed()) {
      report(name, input.error()->reason());
      incomplete = true;
    }
  };

  for (const std::string& word : words) {
    if (interrupted.requested()) break;
    if (word == kStandardInputWord) {
      auto input = open_standard_input();
      if (!input) {
        report(kStandardInputName, input.error().message());
        incomplete = true;
        continue;
      }
      list(**input, kStandardInputName);
      continue;
    }
    MatchSearch search(word);
    while (!interrupted.requested() && search.find_match() == 0) {
      std::string name = full_path_name(search.name());
      auto input = platform::InputStream::open(search.name(), platform::StreamMode::binary);
      if (!input) {
        progress.clear();
        out << "File " << message_text(name) << " doesn't exist.\n";
        report(name, input.error().reason());
        incomplete = true;
        continue;
      }
      list(**input, name);
    }
    if (search.search_state() == 0 && !interrupted.requested()) {
      progress.clear();
      out << "No match found for " << message_text(word) << "\n";
      if (search.not_a_match()) report(word, search.not_a_match()->reason());
      incomplete = true;
    }
  }

  job.end();
  interrupted.closing([&] {
    progress.clear();
    // After a signal a slow printer is not sent what it had not taken: the counts are of pages
    // formatted, not printed.
    const bool cut_short = interrupted.requested() && platform::SignalDrain::dropping();
    err << (cut_short ? cut_short_summary_text(count()) : summary_text(count())) << "\n"
        << std::flush;
  });
  auto closed = stream.close();
  interrupted.closed();
  if (!closed) {
    err << "twoup: printing failed: " << message_text(closed.error().message()) << "\n";
    return finish_output(out, err, kExitPrinterFailed);
  }
  return finish_output(out, err, incomplete ? kExitNotAllPrinted : kExitSuccess);
}

}  // namespace twoup
