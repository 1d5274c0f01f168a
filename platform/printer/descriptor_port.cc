#include "platform/printer/descriptor_port.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>

#include "platform/file_descriptor_io.h"
#include "platform/interrupted_output.h"
#include "platform/printer_waits.h"

namespace platform {
namespace {

// How long an interrupted job's end may take, the wait for a write in progress included.
constexpr std::chrono::milliseconds kInterruptedEndLimit{2000};
// How often a wait for room looks whether a signal is ending the run, in milliseconds.
constexpr int kSignalLook = 20;

std::mutex g_job_end_mutex;
std::string g_job_end;

std::string interrupted_job_end() {
  std::lock_guard lock(g_job_end_mutex);
  return g_job_end;
}

int milliseconds_until(std::chrono::steady_clock::time_point when) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      when - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

}  // namespace

void end_interrupted_jobs_with(std::string_view bytes) {
  std::lock_guard lock(g_job_end_mutex);
  g_job_end = std::string(bytes);
}

DescriptorPort::DescriptorPort(int printer, OwnedDescriptor fd, std::string name, Waiting waiting,
                               std::optional<RawMode> raw, PrivateLock own_lock)
    : PrinterPort(printer),
      notice_(printer_waits().notice),
      fd_(std::move(fd)),
      own_lock_(std::move(own_lock)),
      name_(std::move(name)),
      waiting_(waiting),
      raw_(std::move(raw)),
      stalled_(name_, notice_),
      on_interrupt_(std::in_place, [this] { end_interrupted_job(); }) {}

DescriptorPort::~DescriptorPort() {
  on_interrupt_.reset();
  fd_.reset();
}

ssize_t DescriptorPort::write_some(std::span<const unsigned char> bytes) {
  return ::write(fd_.get(), bytes.data(), bytes.size());
}

// Bytes handed over before a signal that is ending the run, and not taken yet, are dropped when
// the printer takes bytes too slowly for the job's end to reach it in time (see
// interrupted_output.h). Bytes handed over after the signal go out.
Result<void> DescriptorPort::send(std::span<const unsigned char> bytes) {
  std::unique_lock lock(writing_);
  const bool before_signal = handed_before_signal() || interrupt_signal() == 0;
  while (!bytes.empty()) {
    if (interrupted_) return Error{write_call(), name_, 0, "the job was interrupted"};
    if (before_signal && SignalDrain::dropping()) return {};
    ssize_t written = write_some(bytes);
    if (written >= 0) {
      drain_.taken(static_cast<std::size_t>(written));
      bytes = bytes.subspan(static_cast<std::size_t>(written));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN || waiting_ != Waiting::watched) return last_error(write_call(), name_);
    // The end of an interrupted job may be sent while this waits.
    lock.unlock();
    Result<void> room = wait_for_room(before_signal);
    lock.lock();
    if (!room) return room;
  }
  return {};
}

// Waits until the printer takes bytes again; says so once when it has taken none for a while.
// With `until_signal`, also ends when a signal is ending the run.
Result<void> DescriptorPort::wait_for_room(bool until_signal) {
  stalled_.begin_again();
  for (;;) {
    if (until_signal && SignalDrain::dropping()) return {};
    pollfd watch{fd_.get(), static_cast<short>(listens() ? POLLOUT | POLLIN : POLLOUT), 0};
    // The signal is caught on another thread: it is looked for at short steps.
    int step = until_signal ? kSignalLook : -1;
    if (std::optional<std::chrono::milliseconds> due = stalled_.until_notice()) {
      step = static_cast<int>(std::min<long long>(step < 0 ? INT_MAX : step, due->count()));
    }
    int ready = ::poll(&watch, 1, step);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return last_error("poll", name_);
    }
    if (ready == 0) {
      stalled_.tell(name_ + ": the printer has taken nothing for " + seconds_text(notice_) +
                    "; still waiting");
      continue;
    }
    if (watch.revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) return {};
    take_replies();
  }
}

Result<void> DescriptorPort::close() {
  if (!fd_) return {};
  // A signal during the last waits still gives a terminal back its settings.
  Result<void> ended = finish();
  if (raw_) {
    while (::tcdrain(fd_.get()) != 0 && errno == EINTR) {
    }
    std::lock_guard lock(restoring_);
    Result<void> restored = raw_->restore(RawMode::When::now);
    if (ended && !restored) ended = restored;
  }
  on_interrupt_.reset();
  Result<void> closed = close_descriptor();
  own_lock_.release();
  return ended ? closed : ended;
}

Result<void> DescriptorPort::close_descriptor() {
  return platform::close_descriptor(fd_.release(), name_);
}

// Runs on the interrupt thread: stops the job's writes, sends its end as far as the printer
// takes it within the limit, and gives a terminal back its settings.
void DescriptorPort::end_interrupted_job() {
  auto give_up_at = std::chrono::steady_clock::now() + kInterruptedEndLimit;
  std::unique_lock lock(writing_, std::defer_lock);
  bool between_writes = lock.try_lock_until(give_up_at);
  interrupted_ = true;
  std::string job_end = interrupted_job_end();
  if (between_writes && !job_end.empty()) {
    ::fcntl(fd_.get(), F_SETFL, ::fcntl(fd_.get(), F_GETFL) | O_NONBLOCK);
    std::span<const unsigned char> rest(reinterpret_cast<const unsigned char*>(job_end.data()),
                                        job_end.size());
    while (!rest.empty() && std::chrono::steady_clock::now() < give_up_at) {
      ssize_t written = write_some(rest);
      if (written >= 0) {
        rest = rest.subspan(static_cast<std::size_t>(written));
      } else if (errno == EAGAIN) {
        pollfd watch{fd_.get(), POLLOUT, 0};
        ::poll(&watch, 1, std::min(milliseconds_until(give_up_at), 10));
      } else if (errno != EINTR) {
        break;
      }
    }
  }
  std::lock_guard restoring(restoring_);
  if (raw_) static_cast<void>(raw_->restore(RawMode::When::now));
  own_lock_.release();  // its file goes while held; the run ends with the printer's lock
}

}  // namespace platform
