#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace pclprinter {

// What the splitter finds in a connection's bytes.
class SplitEvents {
 public:
  virtual ~SplitEvents() = default;
  // The current job's next bytes. A job's first bytes come only once it holds data: bytes
  // that are neither PJL lines, universal exits nor blanks.
  virtual void job_bytes(std::span<const unsigned char> bytes) = 0;
  // The current job has had all its bytes; what follows begins another.
  virtual void job_end() = 0;
  // A PJL command line, without "@PJL", its line end or anything past kMaxLine.
  virtual void pjl_command(std::string_view command) = 0;
};

// Splits the bytes that a client sends a printer into its jobs, as a LaserJet does: after a
// universal exit (ESC %-12345X) lines that begin "@PJL" are commands, up to ENTER LANGUAGE or
// the first byte of anything else. A job ends with the "@PJL EOJ" that closes its outermost
// "@PJL JOB", and at the end of the bytes; bytes before a JOB go with its job. The universal
// exit and the PJL lines that open a job go with it. Memory is bounded whatever the bytes.
class JobSplitter {
 public:
  static constexpr std::size_t kMaxLine = 1024;
  // PJL held back before a job has data; past this it counts as the job's data.
  static constexpr std::size_t kMaxHeld = 64 * 1024;

  explicit JobSplitter(SplitEvents& events) : events_(events) {}

  void feed(std::span<const unsigned char> bytes);
  // The bytes have ended: what is held goes to the job, which ends if it holds data.
  void finish();

  // The NAME of the outermost "@PJL JOB" of the current job; empty without one.
  const std::string& job_name() const { return job_name_; }
  // Whether the current job holds data.
  bool job_has_data() const { return has_data_; }
  // Whether the current job opened a PJL job frame that has not been closed.
  bool inside_job_frame() const { return depth_ > 0; }

 private:
  enum class Mode { data, line_start, pjl_prefix, pjl_line };

  void take(unsigned char c);
  void take_data(std::span<const unsigned char> bytes);
  void hold(unsigned char c);
  // The held bytes go to the job, which now holds data.
  void flush_held();
  void begin_data();
  void end_job();
  void command_line();

  SplitEvents& events_;
  Mode mode_ = Mode::data;
  std::size_t exit_matched_ = 0;  // of the universal exit, in any mode
  std::string held_;              // bytes not yet given: PJL, blanks and a partial exit
  std::string line_;              // the PJL line so far
  std::size_t depth_ = 0;         // of nested PJL JOB frames
  bool has_data_ = false;
  std::string job_name_;
};

// The value of NAME in the words of a JOB command: `JOB NAME = "Letter" START=1`.
std::string pjl_job_name(std::string_view command);

}  // namespace pclprinter
