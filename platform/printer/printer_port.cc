#include "platform/printer/printer_port.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

#include "platform/child_program.h"
#include "platform/interrupt.h"
#include "platform/owned_descriptor.h"
#include "platform/printer/descriptor_port.h"
#include "platform/printer/destination_lock.h"
#include "platform/printer/printer_destination.h"
#include "platform/printer/private_lock.h"
#include "platform/printer/render_port.h"
#include "platform/printer/socket_port.h"
#include "platform/printer_waits.h"
#include "platform/reader_wait.h"

namespace platform {
namespace {

// A shell command reading the bytes on its standard input.
class CommandPort : public DescriptorPort {
 public:
  CommandPort(int printer, OwnedDescriptor fd, std::string name, pid_t child)
      : DescriptorPort(printer, std::move(fd), std::move(name), Waiting::watched), child_(child) {}
  ~CommandPort() override {
    if (child_ > 0) CommandPort::close().ok();
  }

 protected:
  Result<void> close_descriptor() override {
    Result<void> closed = DescriptorPort::close_descriptor();
    if (child_ <= 0) return closed;
    Result<int> status = wait_for_child(std::exchange(child_, -1), name());
    if (!status) return status.error();
    if (!closed) return closed;
    if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return {};
    return Error{"command", name(), 0, child_ending(*status, "command")};
  }

 private:
  pid_t child_;
};

// A run without the printer's variable prints on the parallel port, which most machines have
// no more: the user is told how to choose a printer, beside the error.
void tell_how_to_choose(int printer, const PrinterDestination& where) {
  std::string device = printer_device_name(printer);
  tell_waiting(device + " is not set, so it prints on " + where.path + "; choose a printer with " +
               device + "=, such as " + device + "=/dev/usb/lp0, " + device + "=out/job.pcl or " +
               device + "=pdf:out/listing.pdf (see man laserkit-printers)");
}

void stop_blocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A file or a device: bytes are appended, the way a printer keeps what it was sent. The job
// holds it from here to the close; a terminal or serial line goes in raw mode for that time.
Result<std::unique_ptr<PrinterPort>> open_path(int printer, const PrinterDestination& where,
                                               const std::string& name, const PrinterWaits& waits) {
  // The default /dev/lpN is never created; a path the user set is, like a spool file.
  int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | (where.configured ? O_CREAT : 0);
  Result<OwnedDescriptor> opened = open_for_writing(where.path, flags, 0666, name, waits.notice);
  if (!opened) {
    if (!where.configured) tell_how_to_choose(printer, where);
    return opened.error();
  }
  OwnedDescriptor& fd = *opened;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return last_error("fstat", name);
  // The user's own jobs first, by a lock that no reader of the printer can take; then the
  // printer's own lock, which holds the jobs of other users.
  ToldWait wait(name, waits.notice);
  Result<PrivateLock> own = PrivateLock::hold(printer_lock_name(info), name, wait);
  if (!own) return own.error();
  {
    // A signal that ends the wait for the printer leaves no lock file behind.
    InterruptAction on_interrupt([&own] { own->release(); });
    if (Result<void> held = hold_for_job(fd.get(), name, wait); !held) return held.error();
  }
  if (::isatty(fd.get())) {
    Result<RawMode> raw = RawMode::enable(fd.get());
    if (!raw) return Error{raw.error().call, name, raw.error().code, raw.error().detail};
    stop_blocking(fd.get());
    return std::unique_ptr<PrinterPort>(new DescriptorPort(
        printer, std::move(fd), name, Waiting::watched, std::move(*raw), std::move(*own)));
  }
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
    stop_blocking(fd.get());
    return std::unique_ptr<PrinterPort>(new DescriptorPort(
        printer, std::move(fd), name, Waiting::watched, std::nullopt, std::move(*own)));
  }
  return std::unique_ptr<PrinterPort>(new DescriptorPort(
      printer, std::move(fd), name, Waiting::in_write, std::nullopt, std::move(*own)));
}

Result<std::unique_ptr<PrinterPort>> open_command(int printer, const PrinterDestination& where,
                                                  const std::string& name) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return last_error("pipe", name);
  OwnedDescriptor reading(pipe_ends[0]);
  OwnedDescriptor writing(pipe_ends[1]);
  ChildProgram shell("/bin/sh", {"sh", "-c", where.command});
  Result<pid_t> child = shell.start([&reading] { ::dup2(reading.get(), STDIN_FILENO); }, name);
  if (!child) return child.error();
  reading.reset();
  // A command that ends early makes the next write fail with EPIPE instead of killing us.
  ::signal(SIGPIPE, SIG_IGN);
  stop_blocking(writing.get());
  return std::unique_ptr<PrinterPort>(new CommandPort(printer, std::move(writing), name, *child));
}

}  // namespace

Result<std::unique_ptr<PrinterPort>> open_printer_port(int printer) {
  Result<PrinterDestination> where = destination_of(printer);
  if (!where) return where.error();
  std::string name = where->describe(printer);
  PrinterWaits waits = printer_waits();
  switch (where->kind) {
    case PrinterDestination::Kind::socket:
      return open_socket_port(printer, *where, name, waits);
    case PrinterDestination::Kind::command:
      return open_command(printer, *where, name);
    case PrinterDestination::Kind::render:
      return open_render_port(printer, *where, name);
    case PrinterDestination::Kind::path:
      break;
  }
  return open_path(printer, *where, name, waits);
}

}  // namespace platform
