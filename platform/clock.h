#pragma once

namespace platform {

// The clock as DOS reports it (functions 2Ah get date, 2Ch get time).
struct DateTime {
  int year = 1980;  // full year, such as 1987
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime now() const = 0;
};

// Local time, or, where SOURCE_DATE_EPOCH is set, that moment in UTC (for reproducible output).
const Clock& system_clock();

// Always the same moment, for tests.
class FixedClock : public Clock {
 public:
  explicit FixedClock(DateTime moment) : moment_(moment) {}
  DateTime now() const override { return moment_; }

 private:
  DateTime moment_;
};

}  // namespace platform
