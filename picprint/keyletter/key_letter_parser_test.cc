/*
 * Runs whole command lines through parse_key_letters and checks what a caller can see: outcome,
 * exit status, error text, handler calls and the arguments left in the vector. The exit functions
 * return, so a refusal comes back as an ended parse instead of stopping the test process. A table
 * covers the description held by Program; later tests build their own for defaults, text
 * variables, refusing handlers, another key character and the counter's limit.
 */
#include "picprint/keyletter/key_letter_parser.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace keyletter {
namespace {

// The parser puts a space before each usage entry, which is why these lines begin with one and
// those set in Program do not.
constexpr std::string_view kUsage = " Usage line one\n Usage line two\n";

// A description like a picture printer's: counters m M n N t T, letters with text c C p P x X
// y Y with handlers, one or two positional arguments. Handlers record what they get.
struct Program {
  // The description points at these counts. A map does not move its nodes as it grows, but the
  // handlers also capture this, so a Program must stay where it was built.
  std::map<char, std::int16_t> counts{{'m', 0}, {'M', 0}, {'n', 0}, {'N', 0}, {'t', 0}, {'T', 0}};
  std::string calls;
  std::optional<int> exit_status;
  int exits = 0;
  std::ostringstream err;
  ArgumentDescription description;

  Program() {
    description.min_positional = 1;
    description.max_positional = 2;
    description.usage = {"Usage line one\n", "Usage line two\n"};
    // The parser passes letter 0 for a positional argument; it is logged as the character '0', so
    // "pic" becomes "0:pic|".
    description.positional = [this](char letter, const std::string& text) -> std::int16_t {
      calls += std::string(1, letter ? letter : '0') + ":" + text + "|";
      return 7;  // ignored
    };
    for (auto& [letter, count] : counts) {
      description.letters.push_back(KeyLetter::counter(letter, count));
    }
    for (char letter : std::string("cCpPxXyY")) {
      description.letters.push_back(
          KeyLetter::with_handler(letter, [this](char typed, const std::string& text) {
            calls += std::string(1, typed) + ":" + text + "|";
            return std::int16_t{0};
          }));
    }
  }

  // The exit function returns, so control comes back with ParseOutcome::ended; counting its calls
  // lets a test tell one exit from two.
  ParseOutcome parse(std::vector<std::string>& arguments) {
    return parse_key_letters(description, arguments, err, [this](int status) {
      exit_status = status;
      ++exits;
    });
  }

  // The map sorts by character value, capitals before small letters, so "-mM" gives "M1m1"
  // whatever the order typed. Counters at 0 are left out.
  std::string nonzero_counts() const {
    std::string text;
    for (const auto& [letter, count] : counts) {
      if (count) text += std::string(1, letter) + std::to_string(count);
    }
    return text;
  }
};

// Parsing starts at place 1, so the words need a program name in front. The expected vectors are
// built the same way, since place 0 is kept.
std::vector<std::string> command(std::vector<std::string> words) {
  words.insert(words.begin(), "prog");
  return words;
}

// For an ended row the positional list is not compared, because the vector is cut only on
// acceptance; calls and counts are compared for both outcomes.
struct Case {
  const char* name;
  std::vector<std::string> words;
  std::string err;                 // before the usage text, when the program is ended
  std::optional<int> exit_status;  // none: accepted
  std::string calls;               // handler calls in order
  std::string counts;              // counters that are not 0
  std::vector<std::string> positional;
};

TEST(KeyLetterParser, CommandLines) {
  // Effects that come before a refusal are part of the expected result. In {"-mqn", "pic"} the m
  // is counted, q is refused, and n and pic are not reached, so counts is "m1" and calls is empty.
  // In {"pic", "--", "--"} the first "--" ends the keys, which makes the second an ordinary
  // argument.
  const Case cases[] = {
      {"grouped counters", {"-mnt", "pic"}, "", {}, "0:pic|", "m1n1t1", {"pic"}},
      {"separate counters", {"-m", "-n", "-t", "pic"}, "", {}, "0:pic|", "m1n1t1", {"pic"}},
      {"counter twice in one argument", {"-nn", "pic"}, "", {}, "0:pic|", "n2", {"pic"}},
      {"upper and lower case are different", {"-mM", "pic"}, "", {}, "0:pic|", "M1m1", {"pic"}},
      {"text attached", {"-c5", "pic"}, "", {}, "c:5|0:pic|", "", {"pic"}},
      {"text in next argument", {"-c", "5", "pic"}, "", {}, "c:5|0:pic|", "", {"pic"}},
      {"letter passed as typed", {"-C", "7", "pic"}, "", {}, "C:7|0:pic|", "", {"pic"}},
      {"empty next argument is a text", {"pic", "-c", ""}, "", {}, "0:pic|c:|", "", {"pic"}},
      {"text letter after a counter",
       {"-mc5", "pic"},
       " Stop. Key letter with text must stand alone: \"-mc5\".\n",
       1,
       "",
       "m1",
       {}},
      {"text missing at the end",
       {"pic", "-c"},
       " Stop. Text not found after key letter \"c\".\n",
       1,
       "0:pic|",
       "",
       {}},
      {"text may not begin with the key",
       {"pic", "-x", "-0.5"},
       " Stop. Text not found after key letter \"x\".\n",
       1,
       "0:pic|",
       "",
       {}},
      {"attached text may", {"pic", "-x-0.5"}, "", {}, "0:pic|x:-0.5|", "", {"pic"}},
      {"question mark as a text", {"-c?", "pic"}, "", {}, "c:?|0:pic|", "", {"pic"}},
      {"repeated letter with handler runs twice",
       {"-c1", "-c2", "pic"},
       "",
       {},
       "c:1|c:2|0:pic|",
       "",
       {"pic"}},
      {"lone key character is positional", {"-", "pic"}, "", {}, "0:-|0:pic|", "", {"-", "pic"}},
      {"after the terminator keys are positional",
       {"--", "-m", "pic"},
       "",
       {},
       "0:-m|0:pic|",
       "",
       {"-m", "pic"}},
      {"terminator twice stays positional",
       {"pic", "--", "--"},
       "",
       {},
       "0:pic|0:--|",
       "",
       {"pic", "--"}},
      {"terminator followed",
       {"pic", "--x"},
       " Stop. Terminator of keys followed by: \"--x\".\n",
       1,
       "0:pic|",
       "",
       {}},
      {"terminator not alone",
       {"pic", "-m-"},
       " Stop. Terminator of keys must be alone: \"-m-\".\n",
       1,
       "0:pic|",
       "m1",
       {}},
      {"unknown letter", {"pic", "-q"}, " Stop. Key letter 'q' rejected.\n", 1, "0:pic|", "", {}},
      {"unknown letter after counters",
       {"-mqn", "pic"},
       " Stop. Key letter 'q' rejected.\n",
       1,
       "",
       "m1",
       {}},
      {"debugging option first",
       {"-!", "pic"},
       " Compiled without debugging code. Option -! ineffective.\n",
       {},
       "0:pic|",
       "",
       {"pic"}},
      {"debugging option ignores its rest",
       {"-!mq", "pic"},
       " Compiled without debugging code. Option -! ineffective.\n",
       {},
       "0:pic|",
       "",
       {"pic"}},
      {"debugging option elsewhere",
       {"pic", "-!"},
       " Stop. Key letter '!' rejected.\n",
       1,
       "0:pic|",
       "",
       {}},
      {"too many positional",
       {"a", "b", "c", "d"},
       " Stop. Maximum 2 positional arguments, excess at \"c\".\n",
       1,
       "0:a|0:b|",
       "",
       {}},
      {"no positional", {}, " Stop. Minimum 1 positional arguments, 0 supplied.\n", 1, "", "", {}},
      {"only keys",
       {"-m"},
       " Stop. Minimum 1 positional arguments, 0 supplied.\n",
       1,
       "",
       "m1",
       {}},
      {"usage request alone", {"-?"}, "", 0, "", "", {}},
      {"usage request with another argument", {"pic", "-?"}, "", 1, "0:pic|", "", {}},
      {"usage request after a counter, alone", {"-m?"}, "", 0, "", "m1", {}},
      {"usage request after the debugging option",
       {"-!", "-?"},
       " Compiled without debugging code. Option -! ineffective.\n",
       1,
       "",
       "",
       {}},
      {"a control character quoted as an escape, a letter",
       {"pic", "-\x1b"},
       " Stop. Key letter '\\e' rejected.\n",
       1,
       "0:pic|",
       "",
       {}},
      {"a control character quoted as an escape, an argument",
       {"-mc\x1b[2J", "pic"},
       " Stop. Key letter with text must stand alone: \"-mc\\e[2J\".\n",
       1,
       "",
       "m1",
       {}},
      {"a byte that is no UTF-8 quoted as an escape",
       {"a", "b", "caf\xe9\x07"},
       " Stop. Maximum 2 positional arguments, excess at \"caf\\xe9\\x07\".\n",
       1,
       "0:a|0:b|",
       "",
       {}},
      {"positional moved to the front",
       {"-m", "a", "-c", "3", "b"},
       "",
       {},
       "0:a|c:3|0:b|",
       "m1",
       {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Program for each row keeps counts, calls and error text from carrying over into the
    // next.
    Program program;
    std::vector<std::string> arguments = command(c.words);
    ParseOutcome outcome = program.parse(arguments);
    EXPECT_EQ(program.calls, c.calls);
    EXPECT_EQ(program.nonzero_counts(), c.counts);
    EXPECT_EQ(program.exit_status, c.exit_status);
    // An ended parse must show the row's message followed by the usage text, and one exit call,
    // which shows that parsing stopped at the first refusal.
    if (c.exit_status) {
      EXPECT_EQ(outcome, ParseOutcome::ended);
      EXPECT_EQ(program.exits, 1);
      EXPECT_EQ(program.err.str(), c.err + std::string(kUsage));
    } else {
      EXPECT_EQ(outcome, ParseOutcome::accepted);
      EXPECT_EQ(program.err.str(), c.err);
      EXPECT_EQ(arguments, command(c.positional));
    }
  }
}

TEST(KeyLetterParser, DefaultsTakeAnythingAndDescribeNothing) {
  ArgumentDescription description;
  std::ostringstream err;
  std::optional<int> status;
  auto exit = [&](int s) { status = s; };

  // With negative limits no number of arguments is refused, and "-" alone is too short to be a
  // key, so the vector comes back unchanged.
  std::vector<std::string> arguments = command({"a", "b", "c", "-", "d"});
  EXPECT_EQ(parse_key_letters(description, arguments, err, exit), ParseOutcome::accepted);
  EXPECT_EQ(arguments, command({"a", "b", "c", "-", "d"}));

  arguments = command({"-z"});
  EXPECT_EQ(parse_key_letters(description, arguments, err, exit), ParseOutcome::ended);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err.str(),
            " Stop. Key letter 'z' rejected.\n Description of arguments is not provided.\n");

  arguments = command({});
  EXPECT_EQ(parse_key_letters(description, arguments, err, exit), ParseOutcome::accepted);
  EXPECT_EQ(arguments, command({}));
}

TEST(KeyLetterParser, TextVariableWithoutHandlerIsSetOnce) {
  ArgumentDescription description;
  std::optional<std::string> output;
  description.letters.push_back(KeyLetter::with_variable('o', output));
  std::ostringstream err;
  std::optional<int> status;
  auto exit = [&](int s) { status = s; };

  // "-o" has nothing attached, so "first" is taken from the next place, which leaves "x" as the
  // only positional argument.
  std::vector<std::string> arguments = command({"-o", "first", "x"});
  EXPECT_EQ(parse_key_letters(description, arguments, err, exit), ParseOutcome::accepted);
  EXPECT_EQ(output, "first");
  EXPECT_EQ(arguments, command({"x"}));

  // The variable keeps its text between parses; without the reset the first -o of the next command
  // line would be refused as repeated.
  output.reset();
  arguments = command({"-ofirst", "-osecond"});
  EXPECT_EQ(parse_key_letters(description, arguments, err, exit), ParseOutcome::ended);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(output, "first");
  EXPECT_EQ(
      err.str(),
      " Stop. Repeated key-letter 'o' with text.\n Description of arguments is not provided.\n");
}

TEST(KeyLetterParser, RefusingHandlerEndsWithUsageAndNoMessage) {
  ArgumentDescription description;
  description.usage = {"use it well\n"};
  std::optional<std::string> seen;
  // Filled in directly, because the factory functions set either a variable or a handler and this
  // entry needs both.
  description.letters.push_back(
      {'w', KeyLetter::Kind::text, nullptr, &seen, [](char, const std::string& text) {
         return static_cast<std::int16_t>(text == "bad" ? 3 : 0);
       }});
  std::string positional;
  description.positional = [&](char, const std::string& text) -> std::int16_t {
    positional += text;
    return 0;
  };
  std::ostringstream err;
  std::optional<int> status;
  auto exit = [&](int s) { status = s; };

  // A handler lifts the once-only rule for the variable.
  std::vector<std::string> arguments = command({"-wgood", "-w", "fine", "p"});
  EXPECT_EQ(parse_key_letters(description, arguments, err, exit), ParseOutcome::accepted);
  EXPECT_EQ(seen, "fine");

  // The handler's 3 only means refusal: the exit status is still 1. The parse ends at the first
  // word, so "p" is not handed over this time.
  arguments = command({"-wbad", "p"});
  EXPECT_EQ(parse_key_letters(description, arguments, err, exit), ParseOutcome::ended);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err.str(), " use it well\n");
  EXPECT_EQ(positional, "p");  // only from the first parse
}

TEST(KeyLetterParser, OtherKeyCharacterAndKeysEndingAtFirstPositional) {
  ArgumentDescription description;
  description.key = '/';
  description.keys_end_at_first_positional = true;
  std::int16_t verbose = 0;
  description.letters.push_back(KeyLetter::counter('v', verbose));
  std::ostringstream err;
  std::optional<int> status;
  auto exit = [&](int s) { status = s; };

  // "-v" does not begin with the key character '/', so it is positional and ends the keys. The
  // later "/v" and "//" are then plain arguments, and the count stays at 1.
  std::vector<std::string> arguments = command({"/v", "-v", "file", "/v", "//"});
  EXPECT_EQ(parse_key_letters(description, arguments, err, exit), ParseOutcome::accepted);
  EXPECT_EQ(verbose, 1);
  EXPECT_EQ(arguments, command({"-v", "file", "/v", "//"}));

  // "/!" is skipped as the debugging option but still counts as an argument, so the vector has
  // three entries when "/?" is read and the status is 1, not 0.
  arguments = command({"/!", "/?"});
  EXPECT_EQ(parse_key_letters(description, arguments, err, exit), ParseOutcome::ended);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err.str(),
            " Compiled without debugging code. Option -! ineffective.\n"
            " Description of arguments is not provided.\n");
}

TEST(KeyLetterParser, CounterStopsAtItsLargestValue) {
  ArgumentDescription description;
  std::int16_t count = 0;
  description.letters.push_back(KeyLetter::counter('n', count));
  std::ostringstream err;
  // 70000 lies beyond 65536 as well as 32767; a 16-bit count that wrapped would end at 70000 -
  // 65536 = 4464.
  std::vector<std::string> arguments = command({"-" + std::string(70000, 'n')});
  EXPECT_EQ(parse_key_letters(description, arguments, err, [](int) {}), ParseOutcome::accepted);
  EXPECT_EQ(count, 32767);  // never wraps round to 0 (off)
}

}  // namespace
}  // namespace keyletter
