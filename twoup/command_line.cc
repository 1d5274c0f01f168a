/*
 * Turns the program's arguments into a CommandLine, or into an error that names the first word
 * refused. parse_command_line walks the words once from left to right, sorting them into plain
 * words and long options. An option is looked up in kOptions, which settles whether it may or must
 * have a value, and apply then checks that value and stores it. Nothing is kept between calls, and
 * a refusal gives up the partly filled CommandLine.
 */
#include "twoup/command_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>

#include "platform/directory_search.h"
#include "platform/visible_text.h"
#include "printerfacts/papers.h"
#include "twoup/page_ranges.h"

namespace twoup {
namespace {

constexpr std::string_view kEndOfOptions = "--";

// How the parser treats a value: none refuses "=value", required also takes the following word,
// optional accepts a value only after "=".
struct LongOption {
  std::string_view name;
  enum class Value { none, required, optional } value;
};

// Each name here needs its branch in apply: without one the option would be accepted and do
// nothing. Those marked required are the ones whose value apply reads without checking that it is
// there.
constexpr std::array kOptions = {
    LongOption{"help", LongOption::Value::none},
    LongOption{"version", LongOption::Value::none},
    LongOption{"title", LongOption::Value::required},
    LongOption{"tab-size", LongOption::Value::required},
    LongOption{"pages", LongOption::Value::required},
    LongOption{"line-numbers", LongOption::Value::none},
    LongOption{"duplex", LongOption::Value::optional},
    LongOption{"paper", LongOption::Value::required},
    LongOption{"encoding", LongOption::Value::required},
    LongOption{"binary", LongOption::Value::none},
};

// Matches the whole name only, so "tab" does not find "tab-size". The pointer is into the constant
// table and never dangles.
const LongOption* find_option(std::string_view name) {
  auto found = std::find_if(kOptions.begin(), kOptions.end(),
                            [&](const LongOption& option) { return option.name == name; });
  return found == kOptions.end() ? nullptr : &*found;
}

// `text` as a whole decimal number from `low` to `high`.
std::optional<int> number_in(std::string_view text, int low, int high) {
  int number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The end check refuses trailing text: "12x" parses as 12 but stops at the x. Empty text, a
  // leading "+" or space, and a number too large for int fail too.
  if (error != std::errc() || end != text.data() + text.size() || number < low || number > high)
    return std::nullopt;
  return number;
}

bool names_a_file(const std::string& word) {
  struct stat status {};
  return ::stat(word.c_str(), &status) == 0 || !platform::find_matches(word).empty();
}

platform::Error refused(const std::string& word, std::string reason) {
  return platform::Error{"parse", word, 0, std::move(reason)};
}

// Sets what option `name` with `value` chooses; refused, with the reason, where the value is
// wrong.
platform::Result<void> apply(CommandLine& line, std::string_view name,
                             const std::optional<std::string>& value) {
  // The value as typed, its control characters shown as escapes.
  const std::string typed = value ? platform::visible_text(*value) : std::string();
  // The word is left empty because parse_command_line takes only the reason from this error and
  // builds its own.
  auto wrong = [](std::string reason) {
    return platform::Error{"parse", {}, 0, std::move(reason)};
  };
  if (name == "help" || name == "version") {
    // The first of them is the answer; the rest of the line is still checked.
    if (line.action == CommandLine::Action::list) {
      line.action = name == "help" ? CommandLine::Action::help : CommandLine::Action::version;
    }
  } else if (name == "title") {
    line.options.title = *value;
  } else if (name == "tab-size") {
    auto size = number_in(*value, 1, ListingOptions::kMaxTabSize);
    if (!size) return wrong("a number of columns from 1 to 80, not '" + typed + "'");
    line.options.tab_size = *size;
  } else if (name == "pages") {
    auto pages = parse_page_ranges(*value);
    if (!pages) return wrong("pages such as 3, 2-5, 7- or 1,4-6, not '" + typed + "'");
    line.options.pages = *pages;
  } else if (name == "line-numbers") {
    line.options.line_numbers = true;
  } else if (name == "binary") {
    line.binary_files = CommandLine::BinaryFiles::listed;
  } else if (name == "duplex") {
    // A bare --duplex means the long edge. In "--duplex short" the second word is not its value
    // but a plain word; "--duplex=short" is needed.
    if (!value || *value == "long") {
      line.options.duplex = Duplex::long_edge;
    } else if (*value == "short") {
      line.options.duplex = Duplex::short_edge;
    } else {
      return wrong("long or short, not '" + typed + "'");
    }
  } else if (name == "paper") {
    line.options.paper = printerfacts::paper_of_word(*value);
    if (!line.options.paper) return wrong("letter, a4 or legal, not '" + typed + "'");
  } else if (name == "encoding") {
    auto named = std::find_if(std::begin(kEncodingWords), std::end(kEncodingWords),
                              [&](const EncodingWord& each) { return each.word == *value; });
    if (named == std::end(kEncodingWords)) {
      return wrong("auto, utf-8, latin-1, pc-8 or unicode, not '" + typed + "'");
    }
    line.options.encoding = named->encoding;
  }
  return {};
}

}  // namespace

platform::Result<CommandLine> parse_command_line(std::span<const std::string> arguments) {
  CommandLine line;
  bool options = true;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string& word = arguments[at];
    if (!options || word == "-" || !word.starts_with('-')) {
      line.words.push_back(word);
      continue;
    }
    if (word == kEndOfOptions) {
      options = false;
      continue;
    }
    const std::size_t equals = word.find('=');
    std::string_view name;
    // For "--tab-size=4" this cuts at the "=" and drops the dashes, leaving "tab-size". A word
    // with a single dash leaves the name empty and so is never a known option.
    if (word.starts_with(kEndOfOptions)) name = std::string_view(word).substr(0, equals).substr(2);
    const LongOption* known = name.empty() ? nullptr : find_option(name);
    if (!known) {
      // A file whose name begins with a dash still counts as a plain word, unless it spells a
      // known option; that one must follow "--".
      if (names_a_file(word)) {
        line.words.push_back(word);
        continue;
      }
      return refused(word, "unknown option '" + platform::visible_text(word) + "'");
    }
    const std::string option = "--" + std::string(name);
    std::optional<std::string> value;
    if (equals != std::string::npos) {
      if (known->value == LongOption::Value::none) {
        return refused(word, "option '" + option + "' takes no value");
      }
      // Only the first "=" splits, so "--title=a=b" gives "a=b", and "--title=" gives an empty
      // value rather than none.
      value = word.substr(equals + 1);
    } else if (known->value == LongOption::Value::required) {
      if (at + 1 == arguments.size()) {
        return refused(word, "option '" + option + "' needs a value");
      }
      // The next word is taken whatever it looks like, even "--", and the step past it keeps the
      // loop from reading it again.
      value = arguments[++at];
    }
    if (platform::Result<void> applied = apply(line, name, value); !applied) {
      return refused(word, "option '" + option + "': " + applied.error().reason());
    }
  }
  return line;
}

}  // namespace twoup
