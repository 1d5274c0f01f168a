/*
 * Writes filled buffers to a sink on a thread of its own, so the caller can fill the next one
 * meanwhile. send() queues a buffer and hands back another, run() writes the queue in order, and
 * wait() blocks until it is empty. The queue, the spare buffers and the first error are shared
 * under one mutex.
 */
#include "platform/buffer_sender.h"

#include <span>

#include "platform/interrupt.h"
#include "platform/interrupted_output.h"

namespace platform {

BufferSender::BufferSender(ByteSink& sink, std::size_t buffer_size)
    : sink_(sink), buffer_size_(buffer_size), thread_([this] { run(); }) {}

BufferSender::~BufferSender() {
  {
    std::lock_guard lock(mutex_);
    // The thread returns only once the queue is empty, so buffers still queued are dealt with
    // before join() returns.
    stopping_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

Result<void> BufferSender::send(std::unique_ptr<unsigned char[]>& buffer, std::size_t size) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.size() < kQueued; });
  queue_.push_back({std::move(buffer), size, interrupt_signal() == 0});
  if (spare_.empty()) {
    buffer = std::make_unique_for_overwrite<unsigned char[]>(buffer_size_);
  } else {
    buffer = std::move(spare_.back());
    spare_.pop_back();
  }
  // The lock is still held, so this can report an earlier buffer's error but not this one's, which
  // shows in a later send() or wait().
  Result<void> so_far = result();
  lock.unlock();
  changed_.notify_one();
  return so_far;
}

Result<void> BufferSender::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty(); });
  return result();
}

// Under the lock, with no buffer being sent.
void BufferSender::drop_if_interrupted() {
  if (!SignalDrain::dropping()) return;
  while (!queue_.empty() && queue_.front().before_signal) {
    spare_.push_back(std::move(queue_.front().bytes));
    queue_.pop_front();
  }
}

Result<void> BufferSender::result() const {
  return error_ ? Result<void>(*error_) : Result<void>();
}

void BufferSender::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
    drop_if_interrupted();
    changed_.notify_one();
    if (queue_.empty()) {
      if (stopping_) return;
      continue;
    }
    // The buffer stays queued, and counted, until it is sent.
    std::span<const unsigned char> bytes(queue_.front().bytes.get(), queue_.front().size);
    const bool before_signal = queue_.front().before_signal;
    bool failed = error_.has_value();  // then the bytes are dropped, as the stream's are
    // Unlocked during the write, so that send() can queue more meanwhile.
    lock.unlock();
    Result<void> sent = Result<void>();
    if (!failed) {
      HandedBeforeSignal handed(before_signal);
      sent = sink_.write(bytes);
    }
    lock.lock();
    if (!sent) error_ = sent.error();
    spare_.push_back(std::move(queue_.front().bytes));
    queue_.pop_front();
    changed_.notify_one();
  }
}

}  // namespace platform
