#include "lpcopy/lpcopy.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testsupport/temp_dir.h"
#include "testsupport/test_support.h"

namespace lpcopy {
namespace {

// A message quotes the word as typed, with its control characters as escapes, so that a word
// that holds a terminal's command cannot send it to the terminal that shows the message.
TEST(Lpcopy, AMessageQuotesTheWordTypedAsVisibleText) {
  platform::testing::TempDir dir;
  platform::testing::ScopedEnv printer("LPT1", dir.file("printer"));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  const std::string usage(kLpcopyUsageText);
  const Case cases[] = {
      {{"-\x1b[2J"}, kLpcopyUsage, "lpcopy: unknown option -\\e[2J\n" + usage},
      {{"-d", "LPT\x07"},
       kLpcopyUsage,
       "lpcopy: LPT\\x07 is not a printer device (LPT1, LPT2, LPT3, PRN)\n"},
      {{dir.file("no\x1b]0;such")},
       kLpcopyInputFailed,
       "lpcopy: " + dir.file("no\\e]0;such") + ": No such file or directory\n"},
      {{"-x"}, kLpcopyUsage, "lpcopy: unknown option -x\n" + usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::ostringstream out;
    std::ostringstream err;
    auto no_input = []() -> platform::Result<std::unique_ptr<platform::InputStream>> {
      return platform::Error{"open", "standard input", 0, "not used"};
    };
    EXPECT_EQ(run_lpcopy(c.arguments, no_input, out, err), c.status);
    EXPECT_EQ(err.str(), c.message);
  }
}

}  // namespace
}  // namespace lpcopy
