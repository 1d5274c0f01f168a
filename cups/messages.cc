#include "cups/messages.h"

#include <string>

#include "platform/visible_text.h"

namespace cups {

void Messages::page(long number, long copies) {
  // One write a line: standard error is unbuffered, and a listing reports thousands of sheets.
  std::string whole = "PAGE: " + std::to_string(number) + ' ' + std::to_string(copies) + '\n';
  err_ << whole << std::flush;
}

void Messages::pages(long first, long last, long copies) {
  std::string whole;
  for (long number = first; number <= last; ++number) {
    whole += "PAGE: " + std::to_string(number) + ' ' + std::to_string(copies) + '\n';
  }
  err_ << whole << std::flush;
}

void Messages::page_total(long sheets) {
  std::string whole = "PAGE: total " + std::to_string(sheets) + '\n';
  err_ << whole << std::flush;
}

void Messages::lines(std::string_view level, std::string_view text) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view one = text.substr(0, end);
    if (one.ends_with('\r')) one.remove_suffix(1);  // a CR LF line end
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!one.empty()) line(level, one);
  }
}

void Messages::line(std::string_view level, std::string_view text) {
  // The scheduler writes the line to its log and shows it in lpstat: what the job sent (a title,
  // an option's value, a file name) shows as visible text, and a line end inside it cannot start
  // a line that the scheduler reads without a level.
  std::string whole(level);
  whole += platform::visible_text(text);
  whole += '\n';
  err_ << whole << std::flush;
}

}  // namespace cups
