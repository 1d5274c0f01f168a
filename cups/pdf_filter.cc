// laserkit-pclrender: a PCL job as a PDF, drawn by pclrender, for a queue whose printer takes
// PDF and no PCL (a driverless printer); CUPS carries the PDF on from there. The paper is the
// job's PageSize or media, else the queue's PageSize, until the job chooses one. The PDF is drawn
// whole into a temporary folder before any of it is sent, so a job that cannot be drawn sends
// nothing. The copies are CUPS's to make from the PDF, as for any PDF job.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cups/filter_main.h"
#include "cups/paper.h"
#include "platform/child_program.h"
#include "platform/interrupt.h"
#include "platform/owned_descriptor.h"
#include "platform/printer/render_port.h"
#include "platform/temporary_file.h"
#include "printerfacts/papers.h"

namespace {

// What is kept of pclrender's messages: they say why a job could not be drawn.
constexpr std::size_t kMessagesKept = 16 * 1024;
// How long a cancelled job waits for pclrender to end: 100 waits of 20 ms.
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

// The job's folder, for the signal that ends the filter to remove it too.
std::atomic<const std::filesystem::path*> job_folder{nullptr};

// Runs pclrender on the job (its file, or standard input), the PDF to `pdf`; its standard
// output and standard error are kept as messages, so that nothing but the PDF reaches the
// printer.
platform::Result<Drawing> draw(const std::string& program, const cups::FilterJob& job,
                               const std::optional<std::string>& paper, const std::string& pdf,
                               platform::ChildStop& stop) {
  std::vector<std::string> arguments = {program, job.file.value_or("-"), "--format", "pdf", "-o",
                                        pdf};
  if (paper) {
    arguments.push_back("--paper");
    arguments.push_back(*paper);
  }
  platform::ChildProgram pclrender(program, std::move(arguments));
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) < 0) return platform::last_error("pipe", program);
  platform::OwnedDescriptor reading(pipe_fds[0]);
  platform::OwnedDescriptor writing(pipe_fds[1]);
  pid_t parent = ::getpid();
  if (!stop.may_start()) return platform::Error{"draw", program, EINTR, "the job was cancelled"};
  platform::Result<pid_t> child = pclrender.start(
      [parent, &writing] {
        // Ends with the filter, however the filter ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(platform::kCouldNotRun);
        ::dup2(writing.get(), STDOUT_FILENO);
        ::dup2(writing.get(), STDERR_FILENO);
      },
      program);
  if (!child) return child.error();
  if (!stop.started(*child)) ::kill(*child, SIGTERM);
  writing.reset();
  Drawing drawing;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(reading.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    std::size_t room = kMessagesKept - std::min(kMessagesKept, drawing.messages.size());
    drawing.messages.append(buffer, std::min(room, static_cast<std::size_t>(got)));
  }
  reading.reset();
  if (platform::Result<void> gone = platform::wait_for_child_end(*child, program); !gone) {
    return gone.error();
  }
  stop.reaped();
  platform::Result<int> ended = platform::wait_for_child(*child, program);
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
  platform::ChildStop renderer(kDrawingGrace);
  platform::InterruptAction cancelled([&renderer] {
    renderer.stop();
    if (const std::filesystem::path* held = job_folder.load()) TemporaryFolder::remove(*held);
  });
  platform::Result<std::filesystem::path> made = TemporaryFolder::create();
  if (!made) {
    run.messages.error("cannot make a folder for the PDF: " + made.error().message());
    return cups::kFilterFailed;
  }
  folder = *made;
  job_folder = &folder;
  std::string program = pclrender_program();
  std::filesystem::path pdf = folder / "job.pdf";
  platform::Result<Drawing> drawn =
      draw(program, run.job, paper_argument(run.options), pdf.string(), renderer);
  int status = cups::kFilterFailed;
  if (platform::interrupt_signal() != 0) {
    // Cancelled while it drew: nothing of it is sent, and the run ends by the signal.
  } else if (!drawn) {
    run.messages.error("cannot draw the job: " + drawn.error().message());
  } else if (drawn->status != 0) {
    run.messages.lines("ERROR: ", drawn->messages);
    run.messages.error(drawn->status == platform::kCouldNotRun
                           ? program + " could not be run (set LASERKIT_PCLRENDER)"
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
  job_folder = nullptr;
  TemporaryFolder::remove(folder);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return cups::filter_main(argc, argv, "laserkit-pclrender", convert_job);
}
