#include "twoup/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace twoup {
namespace {

// A refusal quotes the word as typed, with its control characters as escapes: a word that
// holds a terminal's command cannot send it to the terminal that shows the message.
TEST(CommandLine, ARefusalQuotesTheWordTypedAsVisibleText) {
  struct Case {
    std::vector<std::string> arguments;
    std::string reason;
  };
  const Case cases[] = {
      {{"--bogus\x1b[2J"}, "unknown option '--bogus\\e[2J'"},
      {{"-\x07"}, "unknown option '-\\x07'"},
      {{"--tab-size=8\x1b"}, "option '--tab-size': a number of columns from 1 to 80, not '8\\e'"},
      {{"--pages", "1\n2"}, "option '--pages': pages such as 3, 2-5, 7- or 1,4-6, not '1\\n2'"},
      {{"--duplex=lon\x7f"}, "option '--duplex': long or short, not 'lon\\x7f'"},
      {{"--paper=a\xe9"}, "option '--paper': letter, a4 or legal, not 'a\\xe9'"},
      {{"--encoding=caf\xc3\xa9"},
       "option '--encoding': auto, utf-8, latin-1, pc-8 or unicode, not 'caf\xc3\xa9'"},
      {{"--paper=A5"}, "option '--paper': letter, a4 or legal, not 'A5'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    auto line = parse_command_line(c.arguments);
    ASSERT_FALSE(line);
    EXPECT_EQ(line.error().reason(), c.reason);
  }
}

}  // namespace
}  // namespace twoup
