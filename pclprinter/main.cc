// pclprinter: a PCL printer on the network that files every job as a PDF.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pclprinter/command_line.h"
#include "pclprinter/connection.h"
#include "pclprinter/exit_status.h"
#include "pclprinter/job_folder.h"
#include "pclprinter/server.h"
#include "pclprinter/then_command.h"
#include "platform/owned_descriptor.h"
#include "platform/program.h"

namespace {

using namespace pclprinter;

// Standard error, a whole line at a time from any thread; each PDF filed goes to --then.
class StandardErrorLog : public JobLog {
 public:
  // The report is written before the command is started, so the line about a PDF comes ahead of
  // anything run_for logs for it.
  void report(const JobReport& report) override {
    say(report_lines(report));
    if (then_ && report.kind == JobReport::Kind::filed) then_->run_for(report.path);
  }
  void note(const std::string& line) override { say(line); }
  void run_after_filing(ThenCommand* then) { then_ = then; }

 private:
  void say(const std::string& lines) {
    // Held until the whole text is out, since one write may take only part of it and another
    // thread's line could otherwise land in the middle.
    std::lock_guard lock(mutex_);
    std::string text = lines + "\n";
    std::string_view rest = text;
    while (!rest.empty()) {
      ssize_t put = ::write(STDERR_FILENO, rest.data(), rest.size());
      // A failed write drops the rest of the text, and the run goes on without it.
      if (put <= 0) return;
      rest.remove_prefix(static_cast<std::size_t>(put));
    }
  }
  std::mutex mutex_;
  ThenCommand* then_ = nullptr;
};

// The stop signals, read from a signalfd(2) and blocked in every thread; one ignored at the
// start (a run under nohup) stays ignored.
platform::OwnedDescriptor stop_signals() {
  // Call this before any thread is started: threads inherit the signal mask, and a signal left
  // unblocked in one of them would act there instead of waiting to be read from the descriptor.
  sigset_t stops;
  sigemptyset(&stops);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now {};
    if (::sigaction(number, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
    sigaddset(&stops, number);
  }
  ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  return platform::OwnedDescriptor(::signalfd(-1, &stops, SFD_CLOEXEC));
}

// Ends the run by `number`, as it would have ended without being caught.
[[noreturn]] void end_by(int number) {
  ::signal(number, SIG_DFL);
  // stop_signals left the signal blocked, so raise alone would only make it pending; it is
  // unblocked once its default action is back. The _exit is reached only if the signal does not
  // end the process, and for SIGTERM gives 128 + 15 = 143.
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, number);
  ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
  ::raise(number);
  ::_exit(128 + number);
}

// Only the default folder is created here; one given with --into goes straight to JobFolder::open.
platform::Result<JobFolder> job_folder(const Options& options) {
  if (!options.into.empty()) return JobFolder::open(options.into);
  std::string folder = default_folder();
  if (folder.empty()) {
    return platform::Error{
        {}, "--into", 0, "no folder given, and neither HOME nor XDG_DATA_HOME set"};
  }
  std::error_code failed;
  std::filesystem::create_directories(folder, failed);
  // The error code is tested, not the return value, because create_directories also returns false
  // when the folder already exists.
  if (failed) return platform::Error{"mkdir", folder, failed.value(), {}};
  return JobFolder::open(folder);
}

// Opens the folder and the socket first, so that a failure there ends the run before signals are
// blocked or a connection thread exists.
int serve(const Options& options, std::ostream& err) {
  platform::Result<JobFolder> folder = job_folder(options);
  if (!folder) {
    err << "pclprinter: " << folder.error().message() << '\n';
    return kExitFailure;
  }
  // Stays empty when a single job is read from standard input.
  platform::OwnedDescriptor listening;
  if (options.mode == Mode::listen) {
    platform::Result<platform::OwnedDescriptor> socket = listen_on(options.listen);
    if (!socket) {
      err << "pclprinter: cannot listen on " << socket.error().message() << '\n';
      return kExitFailure;
    }
    listening = std::move(*socket);
  }
  // StandardErrorLog writes straight to the descriptor, past this stream's buffer, so what is
  // buffered has to go out first.
  err.flush();
  platform::OwnedDescriptor signals = stop_signals();
  // The order of these locals matters, as they are destroyed in reverse: the server goes first and
  // joins its threads, which use the log, the command and the shared state declared above it.
  StandardErrorLog log;
  std::unique_ptr<ThenCommand> then;
  if (!options.then.empty()) {
    then = std::make_unique<ThenCommand>(options.then,
                                         [&log](const std::string& line) { log.note(line); });
    log.run_after_filing(then.get());
  }
  StopState stop;
  ActiveJobs active;
  std::atomic<long> sheets{0};
  Shared shared{stop, active, log, sheets};
  ConnectionSettings settings;
  settings.folder = &*folder;
  settings.job_name = options.job_name.empty() ? "job" : options.job_name;
  settings.idle_timeout = options.idle_timeout;
  // Shifting by 20 turns MiB into bytes: 3 becomes 3145728.
  settings.max_job_bytes = options.max_job_mib << 20;
  Server server(settings, shared, options.clients);
  Server::Outcome outcome;
  if (options.mode == Mode::listen) {
    // The address is asked of the socket, so a request for port 0 shows the port the system chose.
    log.note("pclprinter: listening on " + bound_address(listening.get()) + ", filing into " +
             folder->path() + " (Ctrl+C ends)");
    outcome = server.listen(listening, signals.get());
  } else {
    outcome = server.serve_one(STDIN_FILENO, STDOUT_FILENO, signals.get());
  }
  if (outcome == Server::Outcome::stopped_now) {
    log.note("pclprinter: ended at once by a second signal");
    // Does not return, so no destructor runs and the connection threads are not joined; that is
    // how the run can end while they are still busy.
    end_by(server.stop_signal());
  }
  if (options.mode == Mode::listen) log.note("pclprinter: stopped");
  // One lost job is enough to make the whole run fail, even after an orderly stop.
  return server.lost() > 0 ? kExitFailure : kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  return platform::run_program(
      argc, argv,
      {"pclprinter", kExitFailure, platform::OutputFailureWording::name_and_reason, kExitFailure},
      [](const std::vector<std::string>& arguments, const platform::StandardStreams& streams) {
        platform::Result<Options> options = parse_command_line(arguments);
        // A command line that cannot be parsed gives the reason and the usage on the error stream;
        // a request for help puts the same usage on the output stream.
        if (!options) {
          streams.err << "pclprinter: " << options.error().reason() << '\n' << kUsage;
          return static_cast<int>(kExitUsage);
        }
        if (options->help) {
          streams.out << kUsage;
          return static_cast<int>(kExitSuccess);
        }
        if (options->version) {
          streams.out << "pclprinter (laserkit) " << LASERKIT_VERSION << "\n";
          return static_cast<int>(kExitSuccess);
        }
        return serve(*options, streams.err);
      });
}
