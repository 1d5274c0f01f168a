#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/byte_sink.h"
#include "platform/result.h"

namespace platform {

// Sends an output stream's full buffers to its sink from a thread of its own, in order. A few
// may be queued, so that the writer goes on filling while the thread is slow to wake. When a
// signal is ending the run and the printer is too slow to take them in time, the buffers queued
// before it and not yet sent are dropped (see interrupted_output.h): the job's end that the
// program writes next must reach the printer in the little time left.
class BufferSender {
 public:
  // Sends to `sink`, which must outlive the sender; empty buffers given back hold
  // `buffer_size` bytes.
  BufferSender(ByteSink& sink, std::size_t buffer_size);
  ~BufferSender();
  BufferSender(const BufferSender&) = delete;
  BufferSender& operator=(const BufferSender&) = delete;

  // Queues the `size` bytes in `buffer`, once there is room, and gives back an empty buffer.
  // Reports the first failure so far.
  Result<void> send(std::unique_ptr<unsigned char[]>& buffer, std::size_t size);
  // Waits until everything queued is sent; reports the first failure.
  Result<void> wait();

 private:
  static constexpr std::size_t kQueued = 3;  // buffers handed over, the one being sent included

  struct Full {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size;
    bool before_signal;  // queued while no signal was ending the run
  };

  void drop_if_interrupted();
  Result<void> result() const;
  void run();

  ByteSink& sink_;
  std::size_t buffer_size_;
  std::mutex mutex_;
  // A buffer queued or sent, or the end. Only one of the two threads waits at a time.
  std::condition_variable changed_;
  std::deque<Full> queue_;
  std::vector<std::unique_ptr<unsigned char[]>> spare_;  // sent, to be filled again
  bool stopping_ = false;
  std::optional<Error> error_;
  std::thread thread_;
};

}  // namespace platform
