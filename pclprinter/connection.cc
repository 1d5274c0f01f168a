/*
 * Takes one client's byte stream from poll() and read() through a splitter, which calls back with
 * job bytes, PJL commands and job ends. A job's bytes go into a part file registered in
 * shared_.active; at its end they are drawn into a PDF, or kept with a reason when that fails, and
 * the outcome is reported. The callbacks run inside feed() and finish() and leave their state in
 * members, which serve() looks at after each read. PJL answers go out separately, and a client
 * that does not take them does not stop its jobs from being filed.
 */
#include "pclprinter/connection.h"

#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "pclprinter/job_drawing.h"
#include "pclprinter/job_name.h"
#include "pclprinter/job_splitter.h"
#include "pclprinter/pjl_session.h"
#include "platform/file_descriptor_io.h"

namespace pclprinter {
namespace {

constexpr std::size_t kReadBytes = 64 * 1024;

// Gives whole MiB when the count divides evenly, else bytes: 268435456 gives "256 MiB", 1500 gives
// "1500 bytes".
std::string size_text(std::uint64_t bytes) {
  if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// Where the PJL answers go: written while the client takes them, given up once it does not.
class Answers {
 public:
  Answers(int fd, std::chrono::milliseconds patience) : fd_(fd), patience_(patience) {
    // send() with its flags works only on a socket, so the kind of descriptor is settled once
    // here. If fstat() fails, plain write() is used.
    struct stat there {};
    socket_ = ::fstat(fd, &there) == 0 && S_ISSOCK(there.st_mode);
  }
  void send(std::string_view text) {
    while (usable_ && !text.empty()) {
      // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE, and MSG_DONTWAIT
      // leaves the waiting to the poll() below, which has a limit.
      ssize_t put = socket_ ? ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT)
                            : ::write(fd_, text.data(), text.size());
      if (put > 0) {
        text.remove_prefix(static_cast<std::size_t>(put));
        continue;
      }
      if (put < 0 && errno == EINTR) continue;
      if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd wait{fd_, POLLOUT, 0};
        // The patience applies to each wait, not to the whole text: any progress starts it afresh.
        if (::poll(&wait, 1, static_cast<int>(patience_.count())) > 0) continue;
      }
      // Giving up lasts for the rest of the connection; later answers are dropped without another
      // wait.
      usable_ = false;
    }
  }

 private:
  int fd_;
  std::chrono::milliseconds patience_;
  bool socket_ = false;
  bool usable_ = true;
};

class Connection : public SplitEvents {
 public:
  // The settings and the shared state are held by reference and must outlive the connection.
  // Answers get the idle timeout as their patience, and the PJL session gets it in whole seconds.
  Connection(int out_fd, const ConnectionSettings& settings, const Shared& shared)
      : settings_(settings),
        shared_(shared),
        answers_(out_fd, settings.idle_timeout),
        session_(static_cast<int>(
            std::chrono::duration_cast<std::chrono::seconds>(settings.idle_timeout).count())),
        splitter_(*this) {}

  ConnectionEnd serve(int in_fd);

  void job_bytes(std::span<const unsigned char> bytes) override;
  void job_end() override;
  void pjl_command(std::string_view command) override;

 private:
  enum class Reading { going, done };
  Reading read_some(int in_fd, std::vector<unsigned char>& buffer, bool& watch_stop);
  void end_input(std::string cut_reason);
  void begin_job();
  void file_job();
  void report(const JobReport& report);
  std::string job_name() const {
    std::string name = splitter_.job_name();
    return name.empty() ? settings_.job_name : name;
  }

  const ConnectionSettings& settings_;
  const Shared& shared_;
  Answers answers_;
  PjlSession session_;
  JobSplitter splitter_;
  ConnectionEnd end_;
  std::optional<ActiveJobs::Handle> job_;
  std::uint64_t job_size_ = 0;
  bool over_limit_ = false;
  std::string lost_reason_;  // the job's bytes could not be stored
  std::string cut_reason_;   // the input ended inside the job, and how
  bool stop_after_job_ = false;
  bool ended_ = false;  // no more input is read
};

// Reports go through here so that the lost count returned by serve() agrees with the log.
void Connection::report(const JobReport& report) {
  if (report.kind == JobReport::Kind::lost) ++end_.lost;
  shared_.log.report(report);
}

// On failure job_ stays empty and lost_reason_ is set, which makes job_bytes() drop the rest of
// this job rather than ask for a part file again with each chunk.
void Connection::begin_job() {
  platform::Result<PartFile> bytes = settings_.folder->part_file();
  if (!bytes) {
    lost_reason_ = bytes.error().message();
    return;
  }
  ActiveJobs::Job job;
  job.bytes = std::move(*bytes);
  job.when = std::time(nullptr);
  job.safe_name = safe_job_name(job_name());
  job_ = shared_.active.add(std::move(job));
}

void Connection::job_bytes(std::span<const unsigned char> bytes) {
  if (!job_ && lost_reason_.empty()) begin_job();
  if (!job_ || over_limit_ || !lost_reason_.empty()) return;
  // job_size_ never passes the limit, so the subtraction cannot wrap. With a limit of 256 bytes,
  // 200 stored and 100 arriving, the first 56 are written and the job is marked over; one of
  // exactly 256 bytes is not.
  if (job_size_ + bytes.size() > settings_.max_job_bytes) {
    bytes = bytes.first(static_cast<std::size_t>(settings_.max_job_bytes - job_size_));
    over_limit_ = true;
  }
  if (auto written = platform::write_all((*job_)->bytes.fd(), bytes, settings_.folder->path());
      !written) {
    lost_reason_ = written.error().message();
    return;
  }
  job_size_ += bytes.size();
}

void Connection::pjl_command(std::string_view command) {
  std::string answer = session_.answer(command, shared_.sheets_printed.load());
  if (!answer.empty()) answers_.send(answer);
  std::string_view verb = command.substr(0, command.find_first_of(" \t"));
  // The length test makes JOB match as a whole word in either case, and keeps strncasecmp() inside
  // a view that need not end in a NUL.
  if (verb.size() == 3 && ::strncasecmp(verb.data(), "JOB", 3) == 0) {
    std::string name = pjl_job_name(command);
    answers_.send(session_.job_started(name.empty() ? settings_.job_name : name));
  }
}

void Connection::job_end() {
  // Filing reads the size and failure flags, so they are reset only afterwards, ready for the next
  // job on this connection.
  file_job();
  job_size_ = 0;
  over_limit_ = false;
  lost_reason_.clear();
  // Only a flag is set, because this runs inside the splitter; serve() acts on it once feed() has
  // returned.
  if (shared_.stop.level() != StopState::Level::running) stop_after_job_ = true;
}

void Connection::file_job() {
  std::string name = job_name();
  std::string safe = safe_job_name(name);
  if (!job_) {
    report({JobReport::Kind::lost, {}, 0, name + ": " + lost_reason_});
    return;
  }
  ActiveJobs::Handle job = *job_;
  // The local handle carries the job from here on; with job_ empty, the next job's first bytes
  // begin a new one.
  job_.reset();
  if (!lost_reason_.empty()) {
    shared_.active.finish(job, [](ActiveJobs::Job&) {});
    report({JobReport::Kind::lost, {}, 0, name + ": " + lost_reason_});
    return;
  }
  // The stored bytes stop in the middle of the job, so they go to keep_bytes() and are not drawn.
  if (over_limit_) {
    std::string reason = "larger than the limit of " + size_text(settings_.max_job_bytes) +
                         " (--max-job-size): its first " + size_text(settings_.max_job_bytes) +
                         " are kept, the rest was refused; not drawn";
    JobReport kept;
    shared_.active.finish(job, [&](ActiveJobs::Job& held) {
      kept = keep_bytes(*settings_.folder, held.bytes, held.when, safe, reason);
    });
    report(kept);
    return;
  }
  JobDrawing drawing;
  std::optional<PartFile> pdf;
  // Drawing happens before finish(), so the job stays in shared_.active while it runs. Without a
  // part file for the PDF, `drawn` stays false and the bytes are kept below.
  if (platform::Result<PartFile> part = settings_.folder->part_file(); part) {
    pdf = std::move(*part);
    drawing = draw_pdf(job->bytes.fd(), pdf->fd(), "job " + name);
  } else {
    drawing.error = part.error().message();
  }
  JobReport result;
  bool ours = shared_.active.finish(job, [&](ActiveJobs::Job& held) {
    std::string why = drawing.error;
    if (drawing.drawn) {
      platform::Result<std::string> stem = settings_.folder->file(*pdf, held.when, safe, ".pdf");
      if (stem) {
        result = {
            JobReport::Kind::filed, settings_.folder->shown(*stem + ".pdf"), drawing.sheets, {}};
        // A job cut short may still give a PDF. It counts as filed even when its note cannot be
        // written; the report then carries that failure too.
        if (!cut_reason_.empty()) {
          result.reason = "cut short: " + cut_reason_ + "; the PDF holds what came";
          if (platform::Result<void> written = settings_.folder->write_note(*stem, result.reason);
              !written) {
            result.reason += " (no note beside it: " + written.error().message() + ")";
          }
        }
        return;
      }
      why = "its PDF could not be filed: " + stem.error().message();
    }
    // Both reasons can apply, as in "cut short: the client hung up inside its PJL job; not drawn:
    // the job printed no sheet".
    std::string reason = "not drawn: " + why;
    if (!cut_reason_.empty()) reason = "cut short: " + cut_reason_ + "; " + reason;
    result = keep_bytes(*settings_.folder, held.bytes, held.when, safe, reason);
  });
  // When finish() returns false, this connection neither counts, answers nor reports the job.
  if (!ours) return;
  if (result.kind == JobReport::Kind::filed) {
    shared_.sheets_printed += drawing.sheets;
    answers_.send(session_.job_ended(name, drawing.sheets));
  }
  report(result);
}

Connection::Reading Connection::read_some(int in_fd, std::vector<unsigned char>& buffer,
                                          bool& watch_stop) {
  pollfd waits[2] = {{in_fd, POLLIN, 0}, {shared_.stop.wake_fd(), POLLIN, 0}};
  // The timeout starts again with each call, so it limits silence and not the length of the
  // connection.
  int ready = ::poll(waits, watch_stop ? 2 : 1, static_cast<int>(settings_.idle_timeout.count()));
  if (ready < 0) {
    if (errno == EINTR) return Reading::going;
    end_input("waiting for its bytes: " + std::string(std::strerror(errno)));
    return Reading::done;
  }
  if (ready == 0) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(settings_.idle_timeout).count();
    end_input("the client sent nothing for " + std::to_string(seconds) +
              (seconds == 1 ? " second" : " seconds") + " (--idle-timeout)");
    return Reading::done;
  }
  if (watch_stop && waits[1].revents != 0) {
    // The stop descriptor is watched only until it first fires; if it stayed readable, it would
    // end each later poll() at once. A job under way goes on, and job_end() then sees the stop
    // level.
    watch_stop = false;
    if (!splitter_.job_has_data() && !splitter_.inside_job_frame()) {
      end_input({});
      return Reading::done;
    }
  }
  // Only the stop descriptor woke the poll, so a read() here could block.
  if (waits[0].revents == 0) return Reading::going;
  ssize_t got = ::read(in_fd, buffer.data(), buffer.size());
  if (got < 0) {
    if (errno == EINTR || errno == EAGAIN) return Reading::going;
    end_input(errno == ECONNRESET ? std::string("the client reset the connection")
                                  : "reading it: " + std::string(std::strerror(errno)));
    return Reading::done;
  }
  if (got == 0) {
    // Hanging up is the ordinary end of input; only inside a PJL job does it mean that something
    // was cut off.
    end_input(splitter_.inside_job_frame() ? "the client hung up inside its PJL job"
                                           : std::string());
    return Reading::done;
  }
  splitter_.feed({buffer.data(), static_cast<std::size_t>(got)});
  return Reading::going;
}

void Connection::end_input(std::string cut_reason) {
  // The reason has to be in place before finish(), which may end the open job and so run
  // file_job(), where it is read. With no job data pending there is nothing to call cut short.
  cut_reason_ = splitter_.job_has_data() ? std::move(cut_reason) : std::string();
  splitter_.finish();
  ended_ = true;
}

ConnectionEnd Connection::serve(int in_fd) {
  std::vector<unsigned char> buffer(kReadBytes);
  bool watch_stop = shared_.stop.wake_fd() >= 0;
  while (!ended_) {
    if (read_some(in_fd, buffer, watch_stop) == Reading::done) break;
    // These flags are seen only while the job is still open. If it ended within the same feed(),
    // job_end() has cleared them and the connection goes on.
    if (over_limit_ || !lost_reason_.empty()) {
      // What came is kept or told; the client learns from the closed connection that the
      // rest was not taken.
      end_input({});
      break;
    }
    if (stop_after_job_) break;
  }
  return end_;
}

}  // namespace

ConnectionEnd serve_connection(int in_fd, int out_fd, const ConnectionSettings& settings,
                               const Shared& shared) {
  Connection connection(out_fd, settings, shared);
  return connection.serve(in_fd);
}

}  // namespace pclprinter
