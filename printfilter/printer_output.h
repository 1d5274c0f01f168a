#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace printfilter {

// Where the filter's bytes go: send_to_printer keeps each byte, in order, until the owner takes
// them (to a printer port, back to a printing program, into a test's expectation) and clears.
// Appending is inline and cheap, since the filter calls it for every byte it sends. The buffer
// holds char8_t, which, unlike unsigned char, aliases nothing else: a store to it does not make
// the compiler reload the filter's state for the next byte.
class PrinterOutput {
 public:
  PrinterOutput() { grow(kInitialCapacity); }

  void send_to_printer(std::uint8_t byte) {
    if (size_ == capacity_) grow(capacity_ * 2);
    data_[size_++] = static_cast<char8_t>(byte);
  }
  void send_to_printer(std::span<const std::uint8_t> bytes) {
    std::size_t n = bytes.size();
    if (capacity_ - size_ < n) grow(capacity_ * 2 + n);
    char8_t* to = data_.get() + size_;
    if (n >= 8 && n <= 16) {
      // Short runs are the common case between markers: two overlapping words, no call.
      std::uint64_t head;
      std::uint64_t tail;
      std::memcpy(&head, bytes.data(), 8);
      std::memcpy(&tail, bytes.data() + n - 8, 8);
      std::memcpy(to, &head, 8);
      std::memcpy(to + n - 8, &tail, 8);
    } else {
      std::memcpy(to, bytes.data(), n);
    }
    size_ += n;
  }

  // Room for `count` more bytes at the end, which the caller fills in at once.
  std::uint8_t* extend(std::size_t count) {
    if (capacity_ - size_ < count) grow(capacity_ * 2 + count);
    std::uint8_t* at = reinterpret_cast<std::uint8_t*>(data_.get() + size_);
    size_ += count;
    return at;
  }

  std::span<const std::uint8_t> bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(data_.get()), size_};
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }

 private:
  static constexpr std::size_t kInitialCapacity = 4096;

  void grow(std::size_t capacity) {
    std::unique_ptr<char8_t[]> bigger(new char8_t[capacity]);
    if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = capacity;
  }

  std::unique_ptr<char8_t[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace printfilter
