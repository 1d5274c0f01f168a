/*
 * Turns the scheduler's option string and a PPD's default lines into name and value pairs, and
 * answers lookups over the two lists. parse_options walks its text with one index, which
 * read_value moves past each value. Both parsers keep duplicates in the order given, and the
 * lookups that want a single value choose between them by reading from the back.
 */
#include "cups/options.h"

#include <algorithm>
#include <cctype>

namespace cups {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF, and a byte above 127 can be a negative char.
std::string lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// Reads a value up to the first blank outside quotes and braces; quotes and escapes are removed,
// braces (a collection) kept as written.
std::string read_value(std::string_view text, std::size_t& at) {
  std::string value;
  char quote = 0;
  int braces = 0;
  while (at < text.size()) {
    char c = text[at];
    if (quote == 0 && braces == 0 && is_blank(c)) break;
    ++at;
    // Tested before quotes and braces, so an escaped quote, blank or brace is plain text wherever
    // it stands. A backslash that ends the text has nothing to escape and is kept.
    if (c == '\\' && at < text.size()) {
      value += text[at++];
    } else if (quote != 0 && c == quote) {
      quote = 0;
    } else if (quote == 0 && braces == 0 && (c == '\'' || c == '"')) {
      quote = c;
    } else {
      // Braces nest, and a blank ends the value only at depth 0: in {media-size={x=1 y=2}} the
      // blank is met at depth 2 and kept.
      if (quote == 0 && c == '{') ++braces;
      if (quote == 0 && c == '}' && braces > 0) --braces;
      value += c;
    }
  }
  return value;
}

}  // namespace

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::vector<Option> parse_options(std::string_view text) {
  std::vector<Option> options;
  std::size_t at = 0;
  while (at < text.size()) {
    if (is_blank(text[at])) {
      ++at;
      continue;
    }
    std::size_t start = at;
    while (at < text.size() && !is_blank(text[at]) && text[at] != '=') ++at;
    std::string name(text.substr(start, at - start));
    if (at < text.size() && text[at] == '=') {
      ++at;
      std::string value = read_value(text, at);
      // The value is read even without a name, so =x is passed over whole and x is not taken for
      // an option.
      if (!name.empty()) options.push_back({std::move(name), std::move(value)});
    } else if (name.size() > 2 && lower(name.substr(0, 2)) == "no") {
      // The name must be longer than two letters, so "no" alone stays a name that is true.
      options.push_back({name.substr(2), "false"});
    } else if (!name.empty()) {
      options.push_back({std::move(name), "true"});
    }
  }
  return options;
}

std::vector<Option> ppd_defaults(std::string_view ppd) {
  constexpr std::string_view kDefault = "*Default";
  std::vector<Option> defaults;
  while (!ppd.empty()) {
    std::size_t end = ppd.find_first_of("\r\n");
    std::string_view line = ppd.substr(0, end);
    // A CR LF pair leaves an empty line between its two characters, which the prefix test below
    // drops.
    ppd = end == std::string_view::npos ? std::string_view() : ppd.substr(end + 1);
    if (!line.starts_with(kDefault)) continue;
    line.remove_prefix(kDefault.size());
    std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    std::size_t first = value.find_first_not_of(" \t");
    value = first == std::string_view::npos ? std::string_view() : value.substr(first);
    value = value.substr(0, value.find_first_of(" \t/"));
    defaults.push_back({std::string(line.substr(0, colon)), std::string(value)});
  }
  return defaults;
}

std::optional<std::string> JobOptions::find(std::string_view name) const {
  // The defaults are reached only when the job does not name the option at all: an empty value in
  // the job still hides the queue's.
  for (const std::vector<Option>* options : {&job_, &defaults_}) {
    // The last of several settings of one option counts.
    for (auto it = options->rbegin(); it != options->rend(); ++it) {
      if (same_name(it->name, name)) return it->value;
    }
  }
  return std::nullopt;
}

std::optional<std::string> JobOptions::find_in_job(std::string_view name) const {
  for (auto it = job_.rbegin(); it != job_.rend(); ++it) {
    if (same_name(it->name, name)) return it->value;
  }
  return std::nullopt;
}

std::vector<std::string> JobOptions::all_in_job(std::string_view name) const {
  std::vector<std::string> values;
  for (const Option& option : job_) {
    if (same_name(option.name, name)) values.push_back(option.value);
  }
  return values;
}

bool JobOptions::is_on(std::string_view name) const {
  std::optional<std::string> value = find(name);
  if (!value) return false;
  std::string v = lower(*value);
  return v == "true" || v == "yes" || v == "on";
}

}  // namespace cups
