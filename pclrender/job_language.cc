#include "pclrender/job_language.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>

#include "printerfacts/pjl_language.h"

namespace pclrender {
namespace {

constexpr std::string_view kUniversalExit = "\x1b%-12345X";
constexpr std::string_view kPjl = "@PJL";

struct Signature {
  std::string_view start;
  const char* what;
};
// What a job's first bytes say it is. PCL XL's stream header begins with its binding: "(" or
// ")" for binary, "'" for ASCII.
constexpr Signature kSignatures[] = {
    {"%PDF", "a PDF document"},      {"%!", "a PostScript document"},
    {"( HP-PCL XL", "a PCL XL job"}, {") HP-PCL XL", "a PCL XL job"},
    {"' HP-PCL XL", "a PCL XL job"},
};

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && upper(text.substr(0, start.size())) == upper(start);
}

std::string language_text(const std::string& language) {
  if (language == "PCLXL") return "a PCL XL job";
  if (language == "POSTSCRIPT") return "a PostScript job";
  if (language == "PDF") return "a PDF job";
  return "a job in the printer language " + language;
}

}  // namespace

bool JobLanguage::feed(std::span<const unsigned char> bytes) {
  const unsigned char* at = bytes.data();
  const unsigned char* end = at + bytes.size();
  while (at < end) {
    if (!what_.empty()) return false;
    // In the body only a universal exit matters: the bytes before the next escape pass whole.
    if (state_ == State::body && exit_matched_ == 0) {
      at = static_cast<const unsigned char*>(
          std::memchr(at, kUniversalExit[0], static_cast<std::size_t>(end - at)));
      if (!at) return true;
    }
    take(*at++);
  }
  return what_.empty();
}

void JobLanguage::take(unsigned char c) {
  // The universal exit can come anywhere, and ends whatever came before it.
  if (static_cast<char>(c) == kUniversalExit[exit_matched_]) {
    if (++exit_matched_ == kUniversalExit.size()) {
      exit_matched_ = 0;
      state_ = State::head;
      line_.clear();
      return;
    }
  } else {
    exit_matched_ = static_cast<char>(c) == kUniversalExit[0] ? 1 : 0;
  }
  switch (state_) {
    case State::body:
      return;
    case State::head:
      if (line_.empty() && (c == '\r' || c == '\n' || c == ' ')) return;  // between PJL lines
      line_.push_back(static_cast<char>(c));
      examine_head();
      return;
    case State::pjl_line:
      if (c == '\n') {
        examine_pjl_line();
        if (what_.empty()) {
          state_ = State::head;
          line_.clear();
        }
        return;
      }
      if (line_.size() < kMaxLine) line_.push_back(static_cast<char>(c));
      return;
  }
}

// Decides as soon as the bytes at the head can no longer begin anything looked for.
void JobLanguage::examine_head() {
  bool could_be_more = false;
  for (const Signature& s : kSignatures) {
    if (line_.size() >= s.start.size() && line_.compare(0, s.start.size(), s.start) == 0) {
      what_ = s.what;
      return;
    }
    if (s.start.compare(0, line_.size(), line_) == 0) could_be_more = true;
  }
  if (starts_with_ignoring_case(line_, kPjl)) {
    state_ = State::pjl_line;
    return;
  }
  if (starts_with_ignoring_case(kPjl, line_)) could_be_more = true;
  if (!could_be_more) {
    state_ = State::body;
    line_.clear();
  }
}

void JobLanguage::examine_pjl_line() {
  std::optional<std::string> language = printerfacts::entered_language(line_);
  if (!language || *language == "PCL") return;
  what_ = language_text(*language) + " (PJL ENTER LANGUAGE = " + *language + ")";
}

}  // namespace pclrender
