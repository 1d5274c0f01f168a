/*
 * Answers the PJL commands of one connection from fixed tables and a few settings. answer splits a
 * command into upper-case words, picks a branch by the first word, and builds the text with reply;
 * an empty string means nothing is to be sent. USTATUS commands change the flags that job_started
 * and job_ended read later, so the order of commands within a session matters.
 */
#include "pclprinter/pjl_session.h"

#include <cctype>
#include <vector>

namespace pclprinter {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// An = is a word of its own whatever blanks surround it, so JOB=ON and JOB = ON both give JOB, =,
// ON.
std::vector<std::string> upper_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '=') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      if (c == '=') words.emplace_back("=");
      continue;
    }
    word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// The command is repeated exactly as it came, in its own case and spacing. The form feed marks the
// end, so a reader needs no line count.
std::string reply(std::string_view command, const std::vector<std::string>& lines) {
  std::string text = "@PJL " + std::string(command) + std::string(kLineEnd);
  for (const std::string& line : lines) text += line + std::string(kLineEnd);
  text += '\f';
  return text;
}

std::string quoted(const std::string& text) { return '"' + text + '"'; }

// The answer where the printer knows nothing of what is asked.
const std::vector<std::string> kUnknown = {"?"};

// The number in each heading must equal the count of tabbed lines below it, so a new entry means
// changing both.
const std::vector<std::string> kConfig = {
    "IN TRAYS [1 ENUMERATED]",
    "\tINTRAY1",
    "OUT TRAYS [1 ENUMERATED]",
    "\tNORMAL FACEDOWN",
    "PAPERS [3 ENUMERATED]",
    "\tLETTER",
    "\tLEGAL",
    "\tA4",
    "LANGUAGES [1 ENUMERATED]",
    "\tPCL",
    "USTATUS [3 ENUMERATED]",
    "\tDEVICE",
    "\tJOB",
    "\tPAGE",
    "DISPLAY LINES=1",
    "DISPLAY CHARACTER SIZE=16",
};

// Each %s is filled by answer, in the order device, job, page. A new %s line needs a value at the
// same place in the array there.
const std::vector<std::string> kUstatusChoices = {
    "DEVICE=%s [3 ENUMERATED]",
    "\tOFF",
    "\tON",
    "\tVERBOSE",
    "JOB=%s [2 ENUMERATED]",
    "\tOFF",
    "\tON",
    "PAGE=%s [2 ENUMERATED]",
    "\tOFF",
    "\tON",
};

std::string on_off(bool on) { return on ? "ON" : "OFF"; }

}  // namespace

// Expects the name in upper case. An empty result means the variable is unknown.
std::string PjlSession::variable(const std::string& name) const {
  if (name == "COPIES") return "1";
  if (name == "PAPER") return "LETTER";
  if (name == "ORIENTATION") return "PORTRAIT";
  if (name == "FORMLINES") return "60";
  if (name == "RESOLUTION") return "300";
  if (name == "PERSONALITY") return "PCL";
  if (name == "TIMEOUT") return std::to_string(idle_seconds_);
  return {};
}

std::string PjlSession::answer(std::string_view command, long sheets_printed) {
  std::vector<std::string> words = upper_words(command);
  if (words.empty()) return {};
  const std::string& verb = words[0];
  // Handled before the words matter, since the reply uses the raw command: a time stamp sent with
  // ECHO comes back unaltered.
  if (verb == "ECHO") return reply(command, {});
  if (verb == "USTATUSOFF") {
    job_messages_ = page_messages_ = false;
    device_messages_ = "OFF";
    return {};
  }
  if (verb == "USTATUS") {
    // USTATUS NAME = VALUE
    if (words.size() < 4 || words[2] != "=") return {};
    const std::string& name = words[1];
    const std::string& value = words[3];
    // For JOB and PAGE any value other than ON turns the messages off, while DEVICE keeps its
    // setting when the value is not one of its three.
    if (name == "JOB") job_messages_ = value == "ON";
    if (name == "PAGE") page_messages_ = value == "ON";
    if (name == "DEVICE" && (value == "ON" || value == "OFF" || value == "VERBOSE")) {
      device_messages_ = value;
    }
    return {};
  }
  if ((verb == "INQUIRE" || verb == "DINQUIRE") && words.size() >= 2) {
    std::string value = variable(words[1]);
    return reply(command, value.empty() ? kUnknown : std::vector<std::string>{value});
  }
  // Commands that only instruct, such as SET, ENTER, JOB and COMMENT, leave here without an
  // answer.
  if (verb != "INFO" || words.size() < 2) return {};
  const std::string& category = words[1];
  if (category == "ID") return reply(command, {quoted(std::string(kPrinterId))});
  if (category == "STATUS") {
    return reply(command, {"CODE=10001", "DISPLAY=\"READY\"", "ONLINE=TRUE"});
  }
  if (category == "CONFIG") return reply(command, kConfig);
  if (category == "PAGECOUNT")
    return reply(command, {"PAGECOUNT=" + std::to_string(sheets_printed)});
  if (category == "MEMORY") return reply(command, {"TOTAL=268435456", "LARGEST=268435456"});
  if (category == "USTATUS") {
    // Works on a copy, so the placeholders remain for the next query.
    std::vector<std::string> lines = kUstatusChoices;
    const std::string values[] = {device_messages_, on_off(job_messages_), on_off(page_messages_)};
    int next = 0;
    for (std::string& line : lines) {
      if (std::size_t at = line.find("%s"); at != std::string::npos) {
        // next moves on only at a line with a placeholder: by default the three become DEVICE=OFF,
        // JOB=OFF and PAGE=OFF, and the choices between them stay as they are.
        line.replace(at, 2, values[next++]);
      }
    }
    return reply(command, lines);
  }
  if (category == "VARIABLES") {
    std::vector<std::string> lines;
    for (const char* name :
         {"COPIES", "PAPER", "ORIENTATION", "FORMLINES", "RESOLUTION", "PERSONALITY", "TIMEOUT"}) {
      // Values come from variable, so this list and INQUIRE cannot disagree.
      lines.push_back(std::string(name) + "=" + variable(name));
    }
    return reply(command, lines);
  }
  return reply(command, kUnknown);
}

std::string PjlSession::job_started(const std::string& name) const {
  if (!job_messages_) return {};
  return reply("USTATUS JOB", {"START", "NAME=" + quoted(name)});
}

// Two sheets with both kinds of message on give PAGE 1, PAGE 2, then END with PAGES=2. No sheets
// give no PAGE message, but END is still sent.
std::string PjlSession::job_ended(const std::string& name, int sheets) const {
  std::string text;
  if (page_messages_) {
    for (int sheet = 1; sheet <= sheets; ++sheet) {
      text += reply("USTATUS PAGE", {std::to_string(sheet)});
    }
  }
  if (job_messages_) {
    text +=
        reply("USTATUS JOB", {"END", "NAME=" + quoted(name), "PAGES=" + std::to_string(sheets)});
  }
  return text;
}

}  // namespace pclprinter
