/*
 * Calls run_talmor inside the test process, with string streams in place of standard input, output
 * and error, and checks the exit code and the text on both outputs. The fixture writes one
 * nine-byte file into a fresh directory before each test, so a report on those bytes can be built
 * from the path alone. Tests pass words and typed input to run(), then read out_ and err_, which
 * hold the last run only because run() empties them first. The last test supplies its own output
 * stream, so that writing fails.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "crccheck/talmor.h"
#include "crccheck/test_support.h"

namespace crccheck {
namespace {

class RunTalmorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with an empty
    // directory name.
    ASSERT_FALSE(dir_.path().empty());
    check_ = dir_.write("check.txt", testing::bytes_of("123456789"));
  }

  int run(std::vector<std::string> args, const std::string& input) {
    std::istringstream in(input);
    // Only the text is dropped here; stream flags set by an earlier run in the same test would
    // stay.
    out_.str("");
    err_.str("");
    return run_talmor(args, in, out_, err_);
  }

  // FEE8 and 9 belong to the bytes "123456789", so this fits check_ and copies of it but no other
  // content.
  static std::string report(const std::string& name) {
    return ">> TALMOR for <" + name + ">\n>> CRC is FEE8  Byte count is 9\n";
  }

  testing::TempDir dir_;
  std::string check_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(RunTalmorTest, NameFromArgumentOrPrompt) {
  const std::string prompt = "Name of file to check ?\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string expected;
  };
  // The prompt is expected only where no argument is given, and on the output stream, so err_
  // stays empty in both ways of naming the file.
  const Case cases[] = {
      {"argument", {check_}, "", report(check_)},
      {"words after the first ignored", {check_, "other", "-x"}, "", report(check_)},
      {"typed with LF", {}, check_ + "\n", prompt + report(check_)},
      {"typed with CR LF", {}, check_ + "\r\n", prompt + report(check_)},
      {"typed without line end", {}, check_, prompt + report(check_)},
      {"only the first line", {}, check_ + "\nmore\n", prompt + report(check_)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.args, c.input), kExitReported);
    EXPECT_EQ(out_.str(), c.expected);
    EXPECT_EQ(err_.str(), "");
  }
}

// No length limit on the name from either source; it is reported whole.
TEST_F(RunTalmorTest, LongNameHandledWhole) {
  std::filesystem::path deep = dir_.path();
  // Each component has 60 bytes, well under the usual limit of 255 for one name, while six with
  // their slashes add 366, so only the path as a whole is long.
  for (int i = 0; i < 6; ++i) deep /= std::string(60, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  const std::string name = (deep / "check.txt").string();
  std::filesystem::copy_file(check_, name);
  ASSERT_GT(name.size(), 360U);

  EXPECT_EQ(run({name}, ""), kExitReported);
  EXPECT_EQ(out_.str(), report(name));
  EXPECT_EQ(run({}, name + "\n"), kExitReported);
  EXPECT_EQ(out_.str(), "Name of file to check ?\n" + report(name));
}

// A name at the prompt may be as long as a path; a longer line is refused unread.
TEST_F(RunTalmorTest, TypedNameLongerThanAPathIsRefused) {
  // One component of this length is more than the file system takes, so a name that passes the
  // prompt's own limit still fails at open, with a different exit code that tells the two refusals
  // apart.
  const std::string longest(kMaxTypedName, 'a');
  struct Case {
    const char* name;
    std::string input;
    int exit_code;
  };
  // The line end does not count towards the limit: kMaxTypedName bytes with CR LF still get as far
  // as open. The last case is 1 << 20 NUL bytes with no line end, and its length is what gets
  // reported, not the NULs.
  const Case cases[] = {
      {"the longest, with LF", longest + "\n", kExitOpenFailed},
      {"the longest, with CR LF", longest + "\r\n", kExitOpenFailed},
      {"the longest, at the end of input", longest, kExitOpenFailed},
      {"one byte more", longest + "a\n", kExitNameTooLong},
      {"one byte more and CR", longest + "a\r\n", kExitNameTooLong},
      {"an endless line", std::string(1 << 20, '\0'), kExitNameTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run({}, c.input), c.exit_code);
    if (c.exit_code == kExitNameTooLong) {
      EXPECT_EQ(out_.str(), "Name of file to check ?\n");
      EXPECT_EQ(err_.str(),
                "TALMOR: the name typed is longer than 4095 bytes, the longest a path can be\n");
    } else {
      // Read whole: the system is asked for it, and says that it is too long.
      EXPECT_EQ(out_.str(), "Name of file to check ?\nFile open failed\n");
      EXPECT_NE(err_.str().find(longest + ": File name too long"), std::string::npos);
    }
  }
}

TEST_F(RunTalmorTest, HelpAndVersionAlone) {
  EXPECT_EQ(run({"--help"}, ""), kExitReported);
  EXPECT_TRUE(out_.str().starts_with("Usage: TALMOR [FILE]\n")) << out_.str();
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(run({"--version"}, ""), kExitReported);
  EXPECT_TRUE(out_.str().starts_with("TALMOR (laserkit) ")) << out_.str();
  // Beside another word it is a file name, as any first word is.
  EXPECT_EQ(run({"--help", "x"}, ""), kExitOpenFailed);
  // The name is relative, so this relies on the working directory of the test holding no file
  // called --help.
  EXPECT_EQ(err_.str(), "TALMOR: --help: No such file or directory\n");
}

TEST_F(RunTalmorTest, OpenFailures) {
  std::filesystem::create_directory(dir_.path() / "folder");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string expected_out;
    std::string expected_err;
  };
  const std::string missing = (dir_.path() / "missing").string();
  const std::string folder = (dir_.path() / "folder").string();
  // An empty argument counts as a name that was given, so it fails without a prompt. The 100 NUL
  // bytes are far below the length limit, so that case reaches the check on content.
  const Case cases[] = {
      {"missing file",
       {missing},
       "",
       "File open failed\n",
       "TALMOR: " + missing + ": No such file or directory\n"},
      {"directory", {folder}, "", "File open failed\n", "TALMOR: " + folder + ": Is a directory\n"},
      {"end of input at prompt",
       {},
       "",
       "Name of file to check ?\nFile open failed\n",
       "TALMOR: no file name given\n"},
      {"empty line at prompt",
       {},
       "\n",
       "Name of file to check ?\nFile open failed\n",
       "TALMOR: no file name given\n"},
      {"empty argument", {""}, "", "File open failed\n", "TALMOR: no file name given\n"},
      {"NUL bytes at prompt",
       {},
       std::string(100, '\0') + "\n",
       "Name of file to check ?\nFile open failed\n",
       "TALMOR: the name typed holds a NUL byte, which no file name can\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.args, c.input), kExitOpenFailed);
    EXPECT_EQ(out_.str(), c.expected_out);
    EXPECT_EQ(err_.str(), c.expected_err);
  }
}

// A stream whose writes all fail, like a full disk.
class FailingBuffer : public std::streambuf {
 protected:
  // With no buffer set, single characters arrive at overflow and blocks at xsputn. The end-of-file
  // value and the count 0 each tell the ostream that nothing was written, and it then marks itself
  // bad.
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST_F(RunTalmorTest, UnwritableReportIsAFailure) {
  FailingBuffer buffer;
  std::ostream out(&buffer);
  std::istringstream in;
  const std::vector<std::string> args = {check_};
  // Called directly because run() always writes to out_. The file itself is readable, so only the
  // output can cause this exit code.
  EXPECT_EQ(run_talmor(args, in, out, err_), kExitOutputFailed);
  EXPECT_EQ(err_.str(), "TALMOR: cannot write to standard output\n");
}

}  // namespace
}  // namespace crccheck
