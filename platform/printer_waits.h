#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace platform {

// How long printing waits for a printer, each from its environment variable (a number of
// seconds, fractions allowed; anything else leaves the default):
struct PrinterWaits {
  // LASERKIT_CONNECT_TIMEOUT: for a network printer to answer, for each of its addresses.
  std::chrono::milliseconds connect{30'000};
  // LASERKIT_CLOSE_TIMEOUT: for a network printer to close its side after the job.
  std::chrono::milliseconds close{30'000};
  // LASERKIT_NOTICE_DELAY: before a wait (a printer that takes nothing, another job on the
  // same printer, a printer that keeps the connection open) is told to the user.
  std::chrono::milliseconds notice{5'000};
};

PrinterWaits printer_waits();

// "5 s", "0.25 s": a wait as messages give it.
std::string seconds_text(std::chrono::milliseconds wait);

// Tells the user, once for each wait, what the run is waiting for. Goes to standard error as
// "PROGRAM: TEXT" unless the program routes it elsewhere (a full-screen program, a test).
void tell_waiting(const std::string& text);
void set_waiting_notice(std::function<void(const std::string&)> show);

}  // namespace platform
