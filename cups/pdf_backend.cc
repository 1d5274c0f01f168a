#include "cups/pdf_backend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "cups/filing_report.h"
#include "cups/pdf_folder_uri.h"
#include "platform/child_program.h"
#include "platform/file_descriptor_io.h"
#include "platform/interrupt.h"
#include "platform/owned_descriptor.h"
#include "platform/reported_child.h"
#include "platform/user_name.h"

namespace cups {
namespace {

// How long pclprinter, when the job is cancelled, may take to go before it is killed.
constexpr std::chrono::milliseconds kFilingGrace{2000};
// The most of one line of pclprinter's that is kept, and of its other messages in all.
constexpr std::size_t kLineKept = 4096;
constexpr std::size_t kMessagesKept = 16 * 1024;
// The files that pclprinter makes: for the folder's owner and group, whom the administrator
// chooses, and for nobody else.
constexpr mode_t kFiledFileMask = 027;
constexpr std::string_view kProgramPrefix = "pclprinter: ";

// Whether the backend can make files in `folder`; else why not.
platform::Result<void> writable_folder(const std::string& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) {
    platform::Error error = platform::last_error("stat", "the PDF folder " + folder);
    if (error.code == ENOENT) error.detail = "it does not exist";
    return error;
  }
  if (!S_ISDIR(status.st_mode)) {
    return platform::Error{"stat", "the PDF folder " + folder, 0, "it is not a folder"};
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    platform::Error error = platform::last_error("access", "the PDF folder " + folder);
    error.detail = error.reason() + " for user " + platform::user_name(::geteuid());
    return error;
  }
  return {};
}

// Writes the job file `copies` times into `pipe`, from its start each time; ends early when
// pclprinter no longer reads.
void feed_copies(int file, long copies, platform::OwnedDescriptor pipe) {
  std::vector<unsigned char> buffer(64 * 1024);
  for (long copy = 0; copy < copies; ++copy) {
    if (::lseek(file, 0, SEEK_SET) < 0) return;
    for (;;) {
      ssize_t got = ::read(file, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      if (!platform::write_all(pipe.get(), {buffer.data(), static_cast<std::size_t>(got)},
                               "pclprinter")) {
        return;  // pclprinter ended: it says why
      }
    }
  }
}

// Reads what the filters still send, so that they end as they should and the backend's own
// ERROR: is the last word on the job, not a filter's failed write.
void drain_standard_input() {
  char buffer[64 * 1024];
  for (;;) {
    ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
  }
}

// What pclprinter said of the job, line by line.
class FilingReport {
 public:
  FilingReport(std::string folder, Messages& messages)
      : folder_(std::move(folder)), messages_(messages) {}

  void add(std::string_view bytes) {
    for (char c : bytes) {
      if (c == '\n') {
        line_end();
      } else if (line_.size() < kLineKept) {
        line_ += c;
      }
    }
  }
  void end() {
    if (!line_.empty()) line_end();
  }

  long sheets() const { return sheets_; }
  int filed() const { return filed_; }
  int kept() const { return kept_; }
  int lost() const { return lost_; }
  const std::string& other_lines() const { return other_; }

 private:
  void line_end() {
    if (line_.ends_with('\r')) line_.pop_back();
    FilingLine line = read_filing_line(line_, folder_);
    if (auto* filed = std::get_if<FiledJob>(&line)) {
      ++filed_;
      sheets_ += filed->sheets;
      last_filed_ = filed->path;
      messages_.info("filed " + filed->path + " (" + std::to_string(filed->sheets) +
                     (filed->sheets == 1 ? " sheet)" : " sheets)"));
    } else if (auto* kept = std::get_if<KeptJob>(&line)) {
      ++kept_;
      messages_.error("the job could not be drawn as a PDF: " + kept->reason +
                      "; its bytes are kept in " + kept->path);
    } else if (auto* lost = std::get_if<LostJob>(&line)) {
      ++lost_;
      messages_.error("a job was lost, neither filed nor kept: " + lost->reason);
    } else if (std::string_view text = std::get<OtherLine>(line).text; cut_short(text)) {
      // "pclprinter: PATH: REASON" after the PDF of a job that ended early.
      messages_.warning(std::string(text.substr(kProgramPrefix.size())));
    } else if (other_.size() < kMessagesKept) {
      other_ += std::string(text) + '\n';
    }
    line_.clear();
  }

  bool cut_short(std::string_view text) const {
    return !last_filed_.empty() && text.starts_with(kProgramPrefix) &&
           text.substr(kProgramPrefix.size()).starts_with(last_filed_ + ": ");
  }

  std::string folder_;
  Messages& messages_;
  std::string line_;
  std::string other_;
  long sheets_ = 0;
  int filed_ = 0;
  int kept_ = 0;
  int lost_ = 0;
  std::string last_filed_;
};

// Runs pclprinter on `input`, its standard error read into `report`; gives its wait status.
platform::Result<int> run_pclprinter(const FilingRun& run, const std::string& folder, int input,
                                     FilingReport& report, platform::ChildStop& stop) {
  const std::string& program = run.pclprinter;
  platform::ReportedChild pclprinter{
      .arguments = {"--inetd", "--into", folder, "--job-name", run.job.title},
      .input = input,
      .output_to = platform::ChildOutput::nowhere,
      .file_mask = kFiledFileMask,
      // Not the scheduler's back and side channels.
      .inherited = platform::InheritedDescriptors::closed,
      .stop = &stop,
      .not_started = platform::Error{"file", program, EINTR, "the job was cancelled"}};
  platform::Result<int> ended = platform::run_reported_child(
      program, pclprinter, [&report](std::string_view said) { report.add(said); }, program);
  report.end();
  return ended;
}

// The job's bytes for pclprinter: the job file, or standard input; for copies of a file, a pipe
// that a thread fills.
struct JobInput {
  platform::OwnedDescriptor file;
  platform::OwnedDescriptor pipe_end;
  std::thread feeder;
  int descriptor = STDIN_FILENO;

  ~JobInput() {
    pipe_end.reset();
    if (feeder.joinable()) feeder.join();
  }
};

platform::Result<void> open_input(const FilterJob& job, JobInput& input) {
  if (!job.file) return {};
  input.file.reset(::open(job.file->c_str(), O_RDONLY | O_CLOEXEC));
  if (!input.file) return platform::last_error("open", *job.file);
  input.descriptor = input.file.get();
  if (job.copies == 1) return {};
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) < 0) return platform::last_error("pipe", *job.file);
  input.pipe_end.reset(pipe_fds[0]);
  input.descriptor = pipe_fds[0];
  input.feeder = std::thread(feed_copies, input.file.get(), job.copies,
                             platform::OwnedDescriptor(pipe_fds[1]));
  return {};
}

}  // namespace

int file_job(const FilingRun& run) {
  const bool from_filters = !run.job.file;
  auto stop_queue = [&](const std::string& why) {
    if (from_filters) drain_standard_input();
    run.messages.error("cannot file the job: " + why);
    return kBackendStop;
  };
  platform::Result<std::string> folder = pdf_folder_of_uri(run.device_uri);
  if (!folder) return stop_queue(folder.error().message());
  if (platform::Result<void> usable = writable_folder(*folder); !usable) {
    return stop_queue(usable.error().message());
  }
  // Cancelled: pclprinter ends, killed after a grace if it must be.
  platform::ChildStop filer(kFilingGrace);
  platform::InterruptAction cancelled([&filer] { filer.stop(); });
  JobInput input;
  if (platform::Result<void> opened = open_input(run.job, input); !opened) {
    run.messages.error("cannot read the job: " + opened.error().message());
    return kBackendFailed;
  }
  FilingReport report(*folder, run.messages);
  platform::Result<int> ended = run_pclprinter(run, *folder, input.descriptor, report, filer);
  input.pipe_end.reset();                    // pclprinter has its own; the feeder sees it end
  if (from_filters) drain_standard_input();  // what pclprinter left, if it ended early
  if (report.sheets() > 0) run.messages.page_total(report.sheets());
  if (!ended) return stop_queue("cannot run " + ended.error().message());
  const int status = *ended;
  if (WIFEXITED(status) && WEXITSTATUS(status) == platform::kCouldNotRun) {
    run.messages.lines("ERROR: ", report.other_lines());
    return stop_queue(run.pclprinter + " could not be run (set LASERKIT_PCLPRINTER)");
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.messages.lines("ERROR: ", report.other_lines());
    run.messages.error("the job was not filed whole: " +
                       platform::child_ending(status, run.pclprinter));
    return kBackendFailed;
  }
  run.messages.lines("INFO: ", report.other_lines());
  if (report.lost() > 0) return kBackendFailed;
  if (report.kept() > 0) return kBackendCancel;
  if (report.filed() == 0) {
    run.messages.error(run.pclprinter + " filed nothing of the job");
    return kBackendFailed;
  }
  return kBackendOk;
}

std::string pdf_backend_device_line() {
  std::string uri = std::string(kPdfBackendScheme) + ":" + std::string(kDefaultPdfFolder);
  return "file " + uri + " \"laserkit PDF folder\" \"PDF files in " +
         std::string(kDefaultPdfFolder) + "\" \"MFG:laserkit;MDL:PDF folder;CMD:PCL;\"\n";
}

}  // namespace cups
