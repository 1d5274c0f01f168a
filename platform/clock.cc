/*
 * Tells the time from SOURCE_DATE_EPOCH where that holds a usable number, otherwise from the
 * system's real-time clock as local time.
 */
#include "platform/clock.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace platform {
namespace {

// std::tm counts years from 1900 and months from 0: 87 and 5 become 1987 and 6.
DateTime from_tm(const std::tm& t, int hundredths) {
  return DateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min,         t.tm_sec,     hundredths};
}

class SystemClock : public Clock {
 public:
  DateTime now() const override {
    std::tm t{};
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
      char* end = nullptr;
      errno = 0;
      long long seconds = std::strtoll(epoch, &end, 10);
      std::time_t moment = static_cast<std::time_t>(seconds);
      // Trailing text, overflow or a negative number makes the variable count as unset.
      if (*end == '\0' && errno == 0 && seconds >= 0 && gmtime_r(&moment, &t)) {
        return from_tm(t, 0);
      }
    }
    timespec moment{};
    clock_gettime(CLOCK_REALTIME, &moment);
    // A listing asks for the time at every page; the local time changes once a second.
    if (moment.tv_sec != cached_second_) {
      localtime_r(&moment.tv_sec, &cached_local_);
      cached_second_ = moment.tv_sec;
    }
    // Nanoseconds become 0..99: 250,000,000 gives 25.
    return from_tm(cached_local_, static_cast<int>(moment.tv_nsec / 10'000'000));
  }

 private:
  // Asked from one thread only.
  mutable std::time_t cached_second_ = -1;
  mutable std::tm cached_local_{};
};

}  // namespace

const Clock& system_clock() {
  static const SystemClock clock;
  return clock;
}

}  // namespace platform
