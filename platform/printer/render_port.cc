#include "platform/printer/render_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <optional>

#include "platform/child_program.h"
#include "platform/file_descriptor_io.h"
#include "platform/guarded_path.h"
#include "platform/interrupt.h"
#include "platform/owned_descriptor.h"
#include "platform/printer/pclrender_run.h"
#include "platform/printer/private_lock.h"
#include "platform/printer/render_report.h"
#include "platform/printer_waits.h"
#include "platform/temporary_file.h"

namespace platform {
namespace {

// How long a renderer that a signal ends may take to go before it is killed.
constexpr std::chrono::milliseconds kRendererGrace{2000};

// pdf:- draws the PDF on the program's standard output. From the first such job's opening on,
// the program's own lines, which went there too, go to standard error, so that nothing but the
// PDF is on standard output; the standard output as it was is kept for the renderers.
Result<int> standard_output_for_pdf(const std::string& name) {
  static std::mutex mutex;
  static int kept = -1;  // for every pdf:- job of the run
  std::lock_guard lock(mutex);
  if (kept >= 0) return kept;
  if (::isatty(STDOUT_FILENO)) {
    return Error{"open", name, 0,
                 "standard output is a terminal, not a place for a PDF; redirect it or name a "
                 "file"};
  }
  int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return last_error("dup", name);
  if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    Error failed = last_error("dup2", name);
    ::close(fd);
    return failed;
  }
  kept = fd;
  return kept;
}

class RenderPort : public PrinterPort {
 public:
  // `pdf_output` is where a pdf:- job's PDF goes, -1 for any other job.
  RenderPort(int printer, OwnedDescriptor fd, PrivateLock held, std::string name,
             PrinterDestination where, int pdf_output)
      : PrinterPort(printer),
        held_(std::move(held)),
        fd_(std::move(fd)),
        name_(std::move(name)),
        where_(std::move(where)),
        pdf_output_(pdf_output),
        on_interrupt_(std::in_place, [this] { held_.release(); }) {}

  Result<void> send(std::span<const unsigned char> bytes) override {
    return write_all(fd_.get(), bytes, name_);
  }

  Result<void> close() override {
    if (!fd_) return {};
    OwnedDescriptor job = std::move(fd_);
    RenderReport report;
    Result<void> rendered = render(job.get(), report);
    job.reset();
    on_interrupt_.reset();
    held_.release();  // the next job may draw now
    if (!rendered || pdf_output_ >= 0) return rendered;
    if (std::string drawn = report.where_drawn(where_.render_output, where_.render_png);
        !drawn.empty()) {
      tell_waiting(printer_device_name(printer()) + ": " + drawn);
    }
    return rendered;
  }

 private:
  Result<void> render(int job, RenderReport& report) {
    if (::lseek(job, 0, SEEK_SET) < 0) return last_error("lseek", name_);
    std::string program = pclrender_program();
    PclrenderRun run{.arguments = {"-", "--format", where_.render_png ? "png" : "pdf", "-o",
                                   where_.render_output, "-v"},
                     .input = job,
                     .output = pdf_output_,
                     .grace = kRendererGrace};
    std::string pending;  // a line said in part
    Result<int> status = run_pclrender(
        program, run, [&](std::string_view said) { pass_on_lines(pending, said, report); }, name_);
    if (!pending.empty() && report.for_the_user(pending)) show(pending);
    if (!status) return status.error();
    if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return {};
    std::string detail = WIFEXITED(*status) && WEXITSTATUS(*status) == kCouldNotRun
                             ? pclrender_not_run(program)
                             : child_ending(*status, program);
    return Error{"render", name_, 0, detail};
  }

  // What the renderer says on standard error: the lines of -v kept in `report`, the others
  // passed on to the program's standard error as they come.
  static void pass_on_lines(std::string& pending, std::string_view said, RenderReport& report) {
    pending.append(said);
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      std::string_view line(pending.data(), end);
      if (report.for_the_user(line)) show(std::string_view(pending.data(), end + 1));
      pending.erase(0, end + 1);
    }
  }

  static void show(std::string_view text) {
    // A message that cannot be shown changes nothing about the job.
    static_cast<void>(write_all(STDERR_FILENO,
                                {reinterpret_cast<const unsigned char*>(text.data()), text.size()},
                                "standard error"));
  }

  PrivateLock held_;  // locked for the whole job; given up after the job's file goes
  OwnedDescriptor fd_;
  std::string name_;
  PrinterDestination where_;
  int pdf_output_;
  // A signal that ends the run removes the lock's file, after ending the renderer.
  std::optional<InterruptAction> on_interrupt_;
};

// One job at a time on a destination, as on the other printers: a lock of the user's own in
// the private lock folder, named for the output's folder and name, is held from the opening of
// the job to the end of its render. Nothing beside the PDF or the PNG sheets, where another
// user could plant a link or a pipe in its place, and no lock on the directory, which may be
// one that any user can read and lock, such as /tmp. Jobs of other users are not ordered by
// it: each output is still replaced whole.
Result<PrivateLock> hold_render_destination(const PrinterDestination& where,
                                            const std::string& name) {
  auto about_destination = [&name](const Error& error) {
    return Error{error.call, name, error.code, error.detail};
  };
  Result<PathEnd> output = walk_path(where.render_output, LastLink::keep);
  if (!output) return about_destination(output.error());
  // A PDF named through a link that pclrender would refuse to follow fails the job now.
  if (!where.render_png) {
    if (Result<PathEnd> followed = walk_path(where.render_output, LastLink::follow); !followed) {
      return about_destination(followed.error());
    }
  }
  struct stat folder {};
  if (::fstat(output->folder.get(), &folder) != 0) return last_error("fstat", name);
  ToldWait wait(name);
  return PrivateLock::hold(render_lock_name(folder, output->name), name, wait);
}

}  // namespace

bool valid_png_pattern(const std::string& pattern) {
  std::size_t first = pattern.find('%');
  return first != std::string::npos && pattern.compare(first, 2, "%d") == 0 &&
         pattern.find('%', first + 1) == std::string::npos;
}

Result<std::unique_ptr<PrinterPort>> open_render_port(int printer, const PrinterDestination& where,
                                                      const std::string& name) {
  if (where.render_output.empty()) return Error{"open", name, 0, "no file named after the colon"};
  if (where.render_png && !valid_png_pattern(where.render_output)) {
    return Error{"open", name, 0, "a PNG pattern holds exactly one %d and no other %"};
  }
  const bool on_standard_output = !where.render_png && where.render_output == "-";
  int pdf_output = -1;
  PrivateLock held;  // standard output takes no lock
  if (on_standard_output) {
    Result<int> kept = standard_output_for_pdf(name);
    if (!kept) return kept.error();
    pdf_output = *kept;
  } else {
    Result<PrivateLock> locked = hold_render_destination(where, name);
    if (!locked) return locked.error();
    held = std::move(*locked);
  }
  Result<TemporaryFile> job = create_temporary_file("laserkit-job-");
  if (!job) {  // said as the printer's failure, with the folder that failed as its reason
    return Error{job.error().call, name, job.error().code, job.error().message()};
  }
  ::unlink(job->path.c_str());  // private: nobody else can open it, and it goes when closed
  return std::unique_ptr<PrinterPort>(
      new RenderPort(printer, std::move(job->fd), std::move(held), name, where, pdf_output));
}

}  // namespace platform
