#include "platform/printer/destination_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "platform/printer_waits.h"
#include "testsupport/test_support.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(DestinationLock, ALockFileOpensOnlyForWritingAndHoldsOneJobAtATime) {
  testing::TempDir dir;
  std::string path = dir.file("pages.lock");
  Result<OwnedDescriptor> first = hold_lock_file_for_job(path, "png:pages", 0ms);
  ASSERT_TRUE(first) << first.error().message();
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & (S_IRUSR | S_IRGRP | S_IROTH), 0u) << "nobody may open it to read";

  std::mutex mutex;
  std::string told;
  set_waiting_notice([&](const std::string& text) {
    std::lock_guard lock(mutex);
    told = text;
  });
  std::atomic<bool> second_held{false};
  std::thread second([&] {
    Result<OwnedDescriptor> held = hold_lock_file_for_job(path, "png:pages", 20ms);
    second_held = true;
  });
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(second_held);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(told, "png:pages: waiting for another job on this printer to end");
  }
  first->reset();
  second.join();
  EXPECT_TRUE(second_held);
  set_waiting_notice(nullptr);
}

}  // namespace
}  // namespace platform
