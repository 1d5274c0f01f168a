/*
 * Runs parse_command_line on tables of argument lists, checking the output name and kind of those
 * it accepts and the error of those it refuses, and tries PageRange directly. The tables are
 * walked with SCOPED_TRACE, so a failure shows its row, and an ASSERT on ok() stands before the
 * value or the error is read.
 */
#include "pclrender/command_line.h"

#include <gtest/gtest.h>

namespace pclrender {
namespace {

TEST(CommandLine, NamesTheOutput) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string output;
    OutputKind kind;
  };
  // "dir.x/job" has its only dot in the directory, so nothing is cut off. "x%d" passes without
  // .png because --format has already settled the kind.
  const Case cases[] = {
      {"a PDF beside the job", {"out/listing.pcl"}, "out/listing.pdf", OutputKind::pdf},
      {"a job without an extension", {"dir.x/job"}, "dir.x/job.pdf", OutputKind::pdf},
      {"standard input to standard output", {}, "-", OutputKind::pdf},
      {"a PNG name gets the sheet number",
       {"j", "-o", "out/sheet.png"},
       "out/sheet-%d.png",
       OutputKind::png},
      {"a PNG pattern", {"j", "-o", "p%d.png"}, "p%d.png", OutputKind::png},
      {"a format says what the name does not",
       {"-", "--format", "png", "-o", "x%d"},
       "x%d",
       OutputKind::png},
      {"a PDF whatever its name",
       {"-", "--format", "pdf", "-o", "x.png"},
       "x.png",
       OutputKind::pdf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Result<RenderOptions> line = parse_command_line(c.arguments);
    ASSERT_TRUE(line.ok()) << line.error().reason();
    EXPECT_EQ(line->output, c.output);
    EXPECT_EQ(line->kind, c.kind);
  }
}

TEST(CommandLine, RefusesWhatItCannotUse) {
  // Each list breaks one rule: "3-1" runs backwards, "1,,2" has an empty piece, "a%d.pdf" asks for
  // PNG by its %d but lacks the suffix, and "x" has neither %d nor .png.
  const std::vector<std::string> refused[] = {
      {"-o"},
      {"j", "-r", "5"},
      {"j", "-r", "100x"},
      {"j", "--paper", "b5"},
      {"j", "--pages", "3-1"},
      {"j", "--pages", "0"},
      {"j", "--pages", "1,,2"},
      {"j", "-o", "a%s%d.png"},
      {"j", "-o", "a%d%d.png"},
      {"j", "-o", "a%d.pdf"},
      {"j", "--format", "tiff"},
      {"j", "--format", "png", "-o", "x"},
      {"a", "b"},
      {"j", "-x"},
  };
  for (const auto& arguments : refused) {
    // The last word labels the row, so no list here may be empty.
    SCOPED_TRACE(arguments.back());
    platform::Result<RenderOptions> line = parse_command_line(arguments);
    ASSERT_FALSE(line.ok());
    EXPECT_FALSE(line.error().reason().empty());
  }
}

// A refusal quotes the word as typed, with its control characters as escapes: a word that
// holds a terminal's command cannot send it to the terminal that shows the message.
TEST(CommandLine, ARefusalQuotesTheWordTypedAsVisibleText) {
  struct Case {
    std::vector<std::string> arguments;
    std::string reason;
  };
  // Reasons are compared whole, so rewording a message in parse_command_line means changing its
  // row here. The doubled backslashes expect a visible backslash: the single byte 0x1b comes out
  // as the two characters \e. The last row shows that a plain word is quoted unchanged.
  const Case cases[] = {
      {{"j", "-\x1b[2J"}, "unknown option -\\e[2J"},
      {{"j", "k\x07"}, "one job at a time: k\\x07 is a second one"},
      {{"j", "-r", "1\x1b"}, "-r 1\\e: the resolution is a number of dots per inch, 10 to 600"},
      {{"j", "--paper", "a\xe9"}, "--paper a\\xe9: the size is letter, a4 or legal"},
      {{"j", "--format", "p\ndf"}, "--format p\\ndf: the format is pdf or png"},
      {{"j", "--pages", "1\t2"},
       "--pages 1\\t2: a range is sheet numbers from 1, such as 1-3,7,10-"},
      {{"j", "-o", "\x1b%d"}, "-o \\e%d: a PNG pattern ends in .png"},
      {{"j", "-o", "\x7f%d%d.png"}, "-o \\x7f%d%d.png: a PNG pattern holds one %d and no other %"},
      {{"j", "--paper", "b5"}, "--paper b5: the size is letter, a4 or legal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    platform::Result<RenderOptions> line = parse_command_line(c.arguments);
    ASSERT_FALSE(line.ok());
    EXPECT_EQ(line.error().reason(), c.reason);
  }
}

TEST(CommandLine, PageRanges) {
  PageRange range;
  ASSERT_TRUE(range.parse("1-3,7,10-"));
  // 1, 3 and 10 show that the ends of a range belong to it, 5000 that "10-" has no near end.
  for (int sheet : {1, 2, 3, 7, 10, 5000}) EXPECT_TRUE(range.contains(sheet)) << sheet;
  for (int sheet : {4, 6, 8, 9}) EXPECT_FALSE(range.contains(sheet)) << sheet;
}

}  // namespace
}  // namespace pclrender
