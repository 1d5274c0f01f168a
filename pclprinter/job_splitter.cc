/*
 * Cuts a client's byte stream into print jobs with a state machine. feed keeps its state between
 * calls, so a sequence may straddle two of them, and finish closes the last job and resets the
 * parsing state. Leading blanks, exits and PJL lines wait in held_ until the job's first data
 * sends them on, or until an EOJ shows that the frame had no data and drops them. command_line
 * acts on each finished PJL line and counts the open JOB frames in depth_.
 */
#include "pclprinter/job_splitter.h"

#include <cctype>
#include <cstring>

namespace pclprinter {
namespace {

constexpr unsigned char kEscape = 0x1b;
constexpr std::string_view kUniversalExit = "\x1b%-12345X";
constexpr std::string_view kPjl = "@PJL";

bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string upper_word(std::string_view text) {
  std::string word;
  for (char c : text) {
    if (is_blank(static_cast<unsigned char>(c))) break;
    word.push_back(upper(c));
  }
  return word;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && is_blank(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::span<const unsigned char> bytes_of(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

}  // namespace

// Walks the KEY=VALUE pairs until a key is NAME. A quoted value is consumed whole, so in JOB
// DISPLAY="NAME=x" the inner NAME is not taken for a key. A word with no = after it ends the
// search with an empty name.
std::string pjl_job_name(std::string_view command) {
  std::string_view rest = trimmed(command);
  rest.remove_prefix(upper_word(rest).size());  // JOB
  auto skip_blanks = [&rest] {
    while (!rest.empty() && is_blank(static_cast<unsigned char>(rest.front())))
      rest.remove_prefix(1);
  };
  for (skip_blanks(); !rest.empty(); skip_blanks()) {
    std::string key;
    while (!rest.empty() && std::isalpha(static_cast<unsigned char>(rest.front()))) {
      key.push_back(upper(rest.front()));
      rest.remove_prefix(1);
    }
    skip_blanks();
    if (key.empty() || rest.empty() || rest.front() != '=') return {};
    rest.remove_prefix(1);
    skip_blanks();
    std::string value;
    if (!rest.empty() && rest.front() == '"') {
      rest.remove_prefix(1);
      // Without a closing quote, find gives npos: substr then takes the whole rest as the value
      // and nothing is left to read.
      std::size_t end = rest.find('"');
      value = rest.substr(0, end);
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    } else {
      while (!rest.empty() && !is_blank(static_cast<unsigned char>(rest.front()))) {
        value.push_back(rest.front());
        rest.remove_prefix(1);
      }
    }
    if (key == "NAME") return value;
  }
  return {};
}

void JobSplitter::feed(std::span<const unsigned char> bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Inside a job's data only an escape needs a look: the bytes before it pass whole.
    if (mode_ == Mode::data && has_data_ && exit_matched_ == 0) {
      const void* found = std::memchr(bytes.data() + i, kEscape, bytes.size() - i);
      std::size_t end =
          found ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes.data())
                : bytes.size();
      if (end > i) events_.job_bytes(bytes.subspan(i, end - i));
      i = end;
      if (i == bytes.size()) break;
    }
    take(bytes[i++]);
  }
}

void JobSplitter::finish() {
  if (has_data_) {
    flush_held();
    end_job();
  }
  held_.clear();
  line_.clear();
  exit_matched_ = 0;
  // inside_job_frame() is false from here on, so whether the bytes ended within a frame must be
  // asked before finish.
  depth_ = 0;
  mode_ = Mode::data;
}

void JobSplitter::take(unsigned char c) {
  if (exit_matched_ > 0) {
    // exit_matched_ is both the count of bytes matched and the index of the next one due: 1 after
    // the escape, 9 once the X completes the exit.
    if (static_cast<char>(c) == kUniversalExit[exit_matched_]) {
      hold(c);
      if (++exit_matched_ == kUniversalExit.size()) {
        exit_matched_ = 0;
        mode_ = Mode::line_start;
        line_.clear();
      }
      return;
    }
    // An escape that begins no universal exit begins data, in PJL as in PCL.
    exit_matched_ = 0;
    // c itself is not used up here: it goes on below, where a second escape can start a new match.
    begin_data();
  }
  if (c == kEscape) {
    hold(c);
    exit_matched_ = 1;
    return;
  }
  switch (mode_) {
    case Mode::data:
      if (!has_data_ && is_blank(c)) {
        hold(c);
        return;
      }
      begin_data();
      events_.job_bytes({&c, 1});
      return;
    case Mode::line_start:
      if (is_blank(c)) {
        hold(c);
        return;
      }
      if (c == '@') {
        line_ = "@";
        hold(c);
        mode_ = Mode::pjl_prefix;
        return;
      }
      begin_data();
      events_.job_bytes({&c, 1});
      return;
    case Mode::pjl_prefix: {
      // With "@" read, matched is 1 and c must be a P in either case. With all four read, c must
      // be a blank, so "@PJLX" is data.
      std::size_t matched = line_.size();
      bool fits =
          matched < kPjl.size() ? upper(static_cast<char>(c)) == kPjl[matched] : is_blank(c);
      if (!fits) {
        begin_data();
        events_.job_bytes({&c, 1});
        return;
      }
      hold(c);
      if (c == '\n') {
        command_line();
        return;
      }
      line_.push_back(upper(static_cast<char>(c)));
      if (line_.size() > kPjl.size()) mode_ = Mode::pjl_line;
      return;
    }
    case Mode::pjl_line:
      hold(c);
      if (c == '\n') {
        // Only the command's text stops growing at kMaxLine; hold has already kept the byte for
        // the job.
        command_line();
      } else if (line_.size() < kMaxLine) {
        line_.push_back(static_cast<char>(c));
      }
      return;
  }
}

void JobSplitter::hold(unsigned char c) {
  held_.push_back(static_cast<char>(c));
  // A flush here leaves mode_ alone, so a PJL line in progress is still read as a command.
  if (held_.size() > kMaxHeld) flush_held();
}

void JobSplitter::flush_held() {
  has_data_ = true;
  if (held_.empty()) return;
  std::string held = std::move(held_);
  held_.clear();
  events_.job_bytes(bytes_of(held));
}

void JobSplitter::begin_data() {
  flush_held();
  mode_ = Mode::data;
}

void JobSplitter::end_job() {
  // The listener may read job_name() during job_end, so the name is cleared only afterwards.
  events_.job_end();
  has_data_ = false;
  job_name_.clear();
}

void JobSplitter::command_line() {
  // command is a view into line_, which is why line_ is cleared last.
  std::string_view command = trimmed(std::string_view(line_).substr(kPjl.size()));
  mode_ = Mode::line_start;
  // The listener hears the command before it takes effect: at a JOB, job_name() and the depth are
  // still the earlier ones.
  events_.pjl_command(command);
  std::string word = upper_word(command);
  if (word == "JOB") {
    // Only the outermost JOB names the job; inner ones just add to the depth.
    if (depth_ == 0) job_name_ = pjl_job_name(command);
    ++depth_;
  } else if (word == "EOJ") {
    if (depth_ > 0) --depth_;
    if (depth_ == 0) {
      if (has_data_) {
        flush_held();
        end_job();
      } else {
        held_.clear();
        job_name_.clear();
      }
    }
  } else if (word == "ENTER") {
    mode_ = Mode::data;
  }
  line_.clear();
}

}  // namespace pclprinter
