#pragma once

#include "platform/result.h"

namespace printfilter {

enum class FilterStatus { not_installed, on, off };

// What ZENKO asks of the machine that keeps the resident filter. Every request is whole: a run
// that ends in the middle of one leaves it done or not done, never half.
class FilterSwitch {
 public:
  virtual ~FilterSwitch() = default;

  virtual platform::Result<FilterStatus> status() = 0;
  // Starts the resident copy with its filter on and in its state after reset_filter; it stays
  // when the run ends. A failure says why nothing was installed.
  virtual platform::Result<void> install() = 0;
  virtual platform::Result<void> switch_on() = 0;
  virtual platform::Result<void> switch_off() = 0;
};

}  // namespace printfilter
