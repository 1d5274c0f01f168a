// laserkit-pclrender: a PCL job as a PDF, drawn by pclrender, for a queue whose printer takes
// PDF and no PCL (a driverless printer); CUPS carries the PDF on from there. The paper is the
// job's PageSize or media, else the queue's PageSize, until the job chooses one. The PDF is drawn
// whole into a temporary folder before any of it is sent, so a job that cannot be drawn sends
// nothing. The copies are CUPS's to make from the PDF, as for any PDF job.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "cups/filter_main.h"
#include "cups/paper.h"
#include "platform/child_program.h"
#include "platform/interrupt.h"
#include "platform/printer/pclrender_run.h"
#include "platform/temporary_file.h"
#include "printerfacts/papers.h"

namespace {

// What is kept of pclrender's messages: they say why a job could not be drawn.
constexpr std::size_t kMessagesKept = 16 * 1024;
// How long pclrender, when the job is cancelled, may take to go before it is killed.
constexpr std::chrono::milliseconds kDrawingGrace{1000};

// pclrender as the package's commands find it; where that is only a name for PATH, the one that
// the package installed, since the scheduler's PATH need not hold the install's bin folder.
std::string pclrender_program() {
  std::string program = platform::pclrender_program();
  if (program.find('/') == std::string::npos && ::access(LASERKIT_INSTALLED_PCLRENDER, X_OK) == 0) {
    return LASERKIT_INSTALLED_PCLRENDER;
  }
  return program;
}

std::optional<std::string> paper_argument(const cups::JobOptions& options) {
  // A size that pclrender does not draw leaves the paper to the job's own commands.
  platform::Result<std::optional<cups::Paper>> paper = cups::job_paper(options);
  if (!paper || !*paper) return std::nullopt;
  return std::string(printerfacts::facts_of(**paper).word);
}

// A folder of the job's own under TMPDIR, removed with what is in it when the job ends.
class TemporaryFolder {
 public:
  static platform::Result<std::filesystem::path> create() {
    std::string pattern = platform::temporary_folder() + "/laserkit-pdf-XXXXXX";
    if (!::mkdtemp(pattern.data())) return platform::last_error("mkdtemp", pattern);
    return std::filesystem::path(pattern);
  }
  static void remove(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

struct Drawing {
  int status = 0;  // pclrender's exit status, or 128 + the signal that ended it
  std::string messages;
};

// The job's folder, for the signal that ends the filter to remove it too. Made, named here and
// removed under the lock, so that a signal never comes between the folder and its name.
std::mutex job_folder_lock;
const std::filesystem::path* job_folder = nullptr;

// Runs pclrender on the job (its file, or standard input), the PDF to `pdf`; its standard
// output and standard error are kept as messages, so that nothing but the PDF reaches the
// printer.
platform::Result<Drawing> draw(const std::string& program, const cups::FilterJob& job,
                               const std::optional<std::string>& paper, const std::string& pdf) {
  platform::PclrenderRun run{.arguments = {job.file.value_or("-"), "--format", "pdf", "-o", pdf},
                             .grace = kDrawingGrace};
  if (paper) {
    run.arguments.push_back("--paper");
    run.arguments.push_back(*paper);
  }
  Drawing drawing;
  platform::Result<int> ended = platform::run_pclrender(
      program, run,
      [&drawing](std::string_view said) {
        std::size_t room = kMessagesKept - std::min(kMessagesKept, drawing.messages.size());
        drawing.messages.append(said.substr(0, room));
      },
      program);
  if (!ended) return ended.error();
  int status = *ended;
  drawing.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return drawing;
}

// Sends the drawn PDF to the printer, whole.
int send_pdf(const std::filesystem::path& pdf, cups::Messages& messages) {
  auto drawn = platform::InputStream::open(pdf.string(), platform::StreamMode::binary);
  if (!drawn) {
    messages.error("cannot read the drawn PDF: " + drawn.error().message());
    return cups::kFilterFailed;
  }
  auto standard_output = platform::standard_output_stream(platform::StreamMode::binary);
  platform::OutputStream& printer = *standard_output;
  for (;;) {
    std::span<const unsigned char> bytes = (*drawn)->available();
    if (bytes.empty()) break;
    printer.write(bytes);
    (*drawn)->consume(bytes.size());
    if (printer.failed() || platform::interrupt_signal() != 0) break;
  }
  if ((*drawn)->failed()) {
    messages.error("cannot read the drawn PDF: " + (*drawn)->error()->message());
    return cups::finish_printer_output(printer, messages, cups::kFilterFailed);
  }
  return cups::finish_printer_output(printer, messages, cups::kFilterConverted);
}

int convert_job(const cups::FilterRun& run) {
  // Cancelled: pclrender ends, and once it has ended (bounded: it is killed after a grace),
  // the job's folder goes. Registered before the folder is made, so that no signal comes
  // between the two; the folder's name outlives the action.
  std::filesystem::path folder;
  platform::InterruptAction cancelled([] {
    std::lock_guard lock(job_folder_lock);
    if (job_folder) TemporaryFolder::remove(*job_folder);
    job_folder = nullptr;
  });
  {
    std::lock_guard lock(job_folder_lock);
    // Cancelled before the folder: none is made.
    if (platform::interrupt_signal() != 0) return cups::kFilterFailed;
    platform::Result<std::filesystem::path> made = TemporaryFolder::create();
    if (!made) {
      run.messages.error("cannot make a folder for the PDF: " + made.error().message());
      return cups::kFilterFailed;
    }
    folder = *made;
    job_folder = &folder;
  }
  std::string program = pclrender_program();
  std::filesystem::path pdf = folder / "job.pdf";
  platform::Result<Drawing> drawn =
      draw(program, run.job, paper_argument(run.options), pdf.string());
  int status = cups::kFilterFailed;
  if (platform::interrupt_signal() != 0) {
    // Cancelled while it drew: nothing of it is sent, and the run ends by the signal.
  } else if (!drawn) {
    run.messages.error("cannot draw the job: " + drawn.error().message());
  } else if (drawn->status != 0) {
    run.messages.lines("ERROR: ", drawn->messages);
    run.messages.error(drawn->status == platform::kCouldNotRun
                           ? platform::pclrender_not_run(program)
                           : "the PCL job could not be drawn as a PDF (" + program +
                                 " ended with status " + std::to_string(drawn->status) +
                                 "); nothing was printed");
  } else if (!std::filesystem::exists(pdf)) {
    // pclrender said so; an empty document would only fail further on.
    run.messages.lines("ERROR: ", drawn->messages);
    run.messages.error("the PCL job prints no sheet; nothing was printed");
  } else {
    run.messages.lines("INFO: ", drawn->messages);
    status = send_pdf(pdf, run.messages);
  }
  std::lock_guard lock(job_folder_lock);
  if (job_folder) TemporaryFolder::remove(folder);
  job_folder = nullptr;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return cups::filter_main(argc, argv, "laserkit-pclrender", convert_job);
}
