#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "platform/interrupt.h"
#include "platform/interrupted_output.h"
#include "platform/owned_descriptor.h"
#include "platform/printer/printer_port.h"
#include "platform/printer/private_lock.h"
#include "platform/raw_mode.h"
#include "platform/told_wait.h"

namespace platform {

// How a port's writes wait for a printer that is slow to take bytes.
enum class Waiting {
  // In the write itself: a regular file, or a device that cannot say when it has room.
  in_write,
  // Non-blocking writes and a wait for room, which tells the user when it goes on too long:
  // a socket, a pipe, a terminal or serial line.
  watched,
};

// A printer port over one open descriptor. Sends the bytes that end an interrupted job (see
// end_interrupted_jobs_with) and gives a terminal its settings back when a signal ends the run.
// Keeps the job's own lock until the printer is closed, or the job's end is sent.
class DescriptorPort : public PrinterPort {
 public:
  DescriptorPort(int printer, OwnedDescriptor fd, std::string name, Waiting waiting,
                 std::optional<RawMode> raw = std::nullopt, PrivateLock own_lock = {});
  ~DescriptorPort() override;

  Result<void> send(std::span<const unsigned char> bytes) override;
  Result<void> close() override;

 protected:
  // One write of some of the bytes, as write(2) does it.
  virtual ssize_t write_some(std::span<const unsigned char> bytes);
  virtual const char* write_call() const { return "write"; }
  // Whether a watched wait listens for what the printer sends back, and takes it.
  virtual bool listens() const { return false; }
  virtual void take_replies() {}
  // The end of the job before the descriptor closes: all the bytes must have been taken.
  virtual Result<void> finish() { return {}; }
  // Closes the descriptor and whatever goes with it.
  virtual Result<void> close_descriptor();

  int fd() const { return fd_.get(); }
  const std::string& name() const { return name_; }
  const std::chrono::milliseconds notice_;

 private:
  Result<void> wait_for_room(bool until_signal);
  void end_interrupted_job();

  OwnedDescriptor fd_;
  PrivateLock own_lock_;  // given up after the descriptor is closed
  std::string name_;
  Waiting waiting_;
  std::optional<RawMode> raw_;
  std::timed_mutex writing_;  // held by a write, so that the job's end never lands inside one
  std::mutex restoring_;      // the terminal's settings come back once, on one thread
  std::atomic<bool> interrupted_{false};
  SignalDrain drain_;
  ToldWait stalled_;  // a printer that takes nothing is told once for the job
  std::optional<InterruptAction> on_interrupt_;
};

}  // namespace platform
