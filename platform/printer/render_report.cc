/*
 * Sorts a renderer's standard error line by line, keeping the latest drawn count, and words the
 * job's output from it once the lines are in.
 */
#include "platform/printer/render_report.h"

#include <cstdio>

namespace platform {
namespace {

constexpr std::string_view kPassedOver = "pclrender: not drawn: ";

std::string sheet_file(const std::string& pattern, int sheet) {
  std::string name = pattern;
  // The pattern must hold %d: without it, replace throws std::out_of_range.
  return name.replace(name.find("%d"), 2, std::to_string(sheet));
}

}  // namespace

bool RenderReport::for_the_user(std::string_view line) {
  if (line.starts_with(kPassedOver)) return false;
  std::string text(line);
  int sheets = 0;
  int drawn = 0;
  int length = 0;
  // Two numbers read do not prove that " drawn" followed: length then stays 0, and it falls short
  // of the size when more text follows.
  if (std::sscanf(text.c_str(), "pclrender: %d sheets, %d drawn%n", &sheets, &drawn, &length) ==
          2 &&
      static_cast<std::size_t>(length) == text.size()) {
    drawn_ = drawn;
    return false;
  }
  return true;
}

std::string RenderReport::where_drawn(const std::string& output, bool png) const {
  if (drawn_ == 0) return {};
  if (!png || drawn_ < 0) return "drawn into " + output;
  std::string first = "drawn into " + sheet_file(output, 1);
  return drawn_ == 1 ? first : first + " to " + sheet_file(output, drawn_);
}

}  // namespace platform
