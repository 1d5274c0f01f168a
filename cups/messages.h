#pragma once

#include <ostream>
#include <string_view>

namespace cups {

// The lines that the scheduler reads from a filter's standard error: each message a line of
// its own, behind its level, written whole, its control characters shown as escapes (see
// platform::visible_text), so that what a job sent is quoted as text.
class Messages {
 public:
  explicit Messages(std::ostream& err) : err_(err) {}

  void error(std::string_view text) { line("ERROR: ", text); }
  void warning(std::string_view text) { line("WARNING: ", text); }
  void info(std::string_view text) { line("INFO: ", text); }
  // One page (a sheet) printed `copies` times; the page log counts it.
  void page(long number, long copies);
  // Pages (sheets) `first` to `last`, each printed `copies` times, written at once.
  void pages(long first, long last, long copies);
  // The job's sheets in all, as a backend that counts them tells the page log.
  void page_total(long sheets);
  // Every line of `text` (a program's own messages) behind one level.
  void lines(std::string_view level, std::string_view text);

 private:
  void line(std::string_view level, std::string_view text);

  std::ostream& err_;
};

}  // namespace cups
