#include "platform/progress_line.h"

namespace platform {

void ProgressLine::clear() {
  if (drawn_ == 0) return;
  draw("");
  drawn_ = 0;
}

void ProgressLine::draw(const std::string& text) {
  // Back to the line's start, the text, blanks over what is left of the last one, and back
  // again for a clear line.
  std::string line = "\r" + text;
  if (text.size() < drawn_) line.append(drawn_ - text.size(), ' ');
  if (text.empty()) line += '\r';
  drawn_ = text.size();
  terminal_ << line << std::flush;
}

}  // namespace platform
