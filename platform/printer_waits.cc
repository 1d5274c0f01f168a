/*
 * Reads from the environment how long printing may wait, and passes notices about a wait to the
 * user. printer_waits reads the variables afresh on each call; tell_waiting gives its text to the
 * function that set_waiting_notice stored, or to standard error when there is none. One mutex
 * guards that function and is held while it runs, so the function must not call either of the two
 * itself.
 */
#include "platform/printer_waits.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "platform/file_descriptor_io.h"

namespace platform {
namespace {

// Up to a day: longer is no bound at all.
constexpr double kLongestWaitSeconds = 86'400;

// Changes wait only when the entire text is a finite number from 0 to 86400; 0.25 becomes 250 ms.
// Empty text is caught first because strtod would yield 0 for it.
void set_from(const char* variable, std::chrono::milliseconds& wait) {
  const char* text = std::getenv(variable);
  if (!text || !*text) return;
  char* end = nullptr;
  errno = 0;
  double seconds = std::strtod(text, &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(seconds) || seconds < 0 ||
      seconds > kLongestWaitSeconds) {
    return;
  }
  wait = std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000)));
}

struct Notice {
  std::mutex mutex;
  std::function<void(const std::string&)> show;
};

Notice& notice() {
  static Notice* instance = new Notice;  // used by sending threads until the very end
  return *instance;
}

void show_on_standard_error(const std::string& text) {
  std::string line = std::string(program_invocation_short_name) + ": " + text + "\n";
  // A notice that cannot be shown changes nothing about the job.
  static_cast<void>(write_all(STDERR_FILENO,
                              {reinterpret_cast<const unsigned char*>(line.data()), line.size()},
                              "standard error"));
}

}  // namespace

PrinterWaits printer_waits() {
  PrinterWaits waits;
  set_from("LASERKIT_CONNECT_TIMEOUT", waits.connect);
  set_from("LASERKIT_CLOSE_TIMEOUT", waits.close);
  set_from("LASERKIT_NOTICE_DELAY", waits.notice);
  return waits;
}

std::string seconds_text(std::chrono::milliseconds wait) {
  std::string text = std::to_string(wait.count() / 1000);
  if (long long fraction = wait.count() % 1000; fraction != 0) {
    // Adding 1000 keeps the leading zeros: 50 ms gives 1050, then "050", then "05".
    std::string digits = std::to_string(1000 + fraction).substr(1);
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text + " s";
}

void tell_waiting(const std::string& text) {
  Notice& n = notice();
  std::lock_guard lock(n.mutex);
  if (n.show) {
    n.show(text);
  } else {
    show_on_standard_error(text);
  }
}

void set_waiting_notice(std::function<void(const std::string&)> show) {
  Notice& n = notice();
  std::lock_guard lock(n.mutex);
  n.show = std::move(show);
}

}  // namespace platform
