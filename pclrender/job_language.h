#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace pclrender {

// Watches a print job's bytes for what is not PCL 5 and would draw as garbage: a PDF or a
// PostScript document, a PCL XL stream, or PJL that enters another language. It looks at the
// job's start and at what follows each universal exit (ESC %-12345X), with a few hundred bytes of
// memory whatever the job.
class JobLanguage {
 public:
  // Takes the next bytes; false once the job is known to be something else (see what()).
  bool feed(std::span<const unsigned char> bytes);
  // What the job is, such as "a PDF document", once feed() has said no; empty until then.
  const std::string& what() const { return what_; }

 private:
  enum class State { head, pjl_line, body };
  static constexpr std::size_t kMaxLine = 256;  // of a PJL line, the rest passed over

  void take(unsigned char c);
  void examine_head();
  void examine_pjl_line();

  State state_ = State::head;
  std::string line_;
  std::size_t exit_matched_ = 0;
  std::string what_;
};

}  // namespace pclrender
