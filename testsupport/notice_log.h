#pragma once

// For tests: keeps the waiting notices of printer_waits.h instead of showing them.
#include <mutex>
#include <string>
#include <vector>

#include "platform/printer_waits.h"

namespace platform::testing {

class NoticeLog {
 public:
  NoticeLog() {
    set_waiting_notice([this](const std::string& text) {
      std::lock_guard lock(mutex_);
      lines_.push_back(text);
    });
  }
  ~NoticeLog() { set_waiting_notice(nullptr); }
  NoticeLog(const NoticeLog&) = delete;
  NoticeLog& operator=(const NoticeLog&) = delete;

  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace platform::testing
