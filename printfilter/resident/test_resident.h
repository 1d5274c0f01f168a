#pragma once

// For the resident path's tests: a runtime directory of the test's own, and a resident copy
// serving in a thread of the test process until the test ends.

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "printfilter/resident/runtime_dir.h"
#include "printfilter/resident/server.h"
#include "printfilter/resident/transport.h"
#include "testsupport/test_support.h"

namespace printfilter::resident::testing {

class TestRuntimeDir {
 public:
  TestRuntimeDir() : env_("ZENKO_RUNTIME_DIR", dir_.file("runtime")) {
    ::mkdir(dir_.file("runtime").c_str(), 0700);
    platform::Result<RuntimeDir> opened = RuntimeDir::open(CreateDir::no);
    if (opened) runtime_.emplace(std::move(*opened));
  }
  const RuntimeDir& runtime() const { return *runtime_; }
  const platform::testing::TempDir& scratch() const { return dir_; }

 private:
  platform::testing::TempDir dir_;
  platform::testing::ScopedEnv env_;
  std::optional<RuntimeDir> runtime_;
};

// A resident copy in a thread; it ends, as a real one does, when its socket's name goes.
class ServingResident {
 public:
  explicit ServingResident(const RuntimeDir& dir) : dir_(dir), lock_(ResidentLock::take(dir)) {
    if (lock_) lock_->record(::getpid()).ok();
    platform::Result<Listener> listener = Listener::listen(dir);
    if (!listener) return;
    listener_.emplace(std::move(*listener));
    thread_ = std::thread([this] {
      serve_resident(*listener_, dir_);
      ended_ = true;
    });
  }
  ~ServingResident() { stop(); }
  ServingResident(const ServingResident&) = delete;
  ServingResident& operator=(const ServingResident&) = delete;

  // Takes the socket's name away and waits until the copy has ended.
  void stop() {
    if (!thread_.joinable()) return;
    ::unlinkat(dir_.fd(), kResidentSocket, 0);
    thread_.join();
  }
  bool serving() const { return listener_.has_value(); }
  // Whether the copy ends within a few seconds without being told to.
  bool ends_by_itself() {
    for (int tries = 0; tries < 250 && !ended_; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ended_) thread_.join();
    return ended_;
  }

 private:
  const RuntimeDir& dir_;
  platform::Result<ResidentLock> lock_;
  std::optional<Listener> listener_;
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

}  // namespace printfilter::resident::testing
