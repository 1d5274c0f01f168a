/*
 * Checks the option parsers and JobOptions on literal text, with no scheduler or PPD file needed.
 * The parsers are first tested alone, against whole expected lists. The lookup tests then build
 * their JobOptions from the same parsers' output, so a parser that breaks can fail those tests as
 * well.
 */
#include "cups/options.h"

#include <gtest/gtest.h>

namespace cups {
namespace {

TEST(ParseOptions, TakesTheSchedulersForms) {
  struct Case {
    const char* name;
    std::string_view text;
    std::vector<Option> expected;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"blanks only", " \t\n", {}},
      {"name and value", "Negative=True", {{"Negative", "True"}}},
      {"several", "  a=1 b=2\tc=3 ", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
      {"name alone is true", "PictureTitle", {{"PictureTitle", "true"}}},
      {"no before a name is false", "noPictureTitle", {{"PictureTitle", "false"}}},
      {"single quotes", "job-name='my listing' x=1", {{"job-name", "my listing"}, {"x", "1"}}},
      {"double quotes", "t=\"a 'b' c\"", {{"t", "a 'b' c"}}},
      {"backslash escapes", "t=a\\ b\\\"c", {{"t", "a b\"c"}}},
      {"collection kept",
       "media-col={media-size={x=1 y=2}} z=3",
       {{"media-col", "{media-size={x=1 y=2}}"}, {"z", "3"}}},
      {"empty value", "a= b=2", {{"a", ""}, {"b", "2"}}},
      {"no name", "=x a=1", {{"a", "1"}}},
      {"unclosed quote runs to the end", "t='open end", {{"t", "open end"}}},
      {"backslash at the end", "t=a\\", {{"t", "a\\"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Option's == compares names and values exactly, so a change of letter case or of order fails
    // here, although same_name would accept the case.
    EXPECT_EQ(parse_options(c.text), c.expected);
  }
}

TEST(PpdDefaults, ReadsTheDefaultLines) {
  std::string_view ppd =
      "*PPD-Adobe: \"4.3\"\n"
      "*DefaultPageSize: Letter\r\n"
      "*OpenUI *Negative/Negative image: Boolean\n"
      "*DefaultNegative: True\n"
      "*DefaultOffsetX:   1.5/odd comment\n"
      "*Default: nothing\n"
      "*DefaultEmpty:\n"
      "*DefaultNoColon\n"
      "*Negative True/On: \"\"\n";
  // "*Default:" has no name and "*DefaultNoColon" no colon, so both are dropped, while
  // "*DefaultEmpty:" stays with an empty value. Letter comes without the CR of its line end, and
  // 1.5 without the text after the slash.
  std::vector<Option> expected = {
      {"PageSize", "Letter"}, {"Negative", "True"}, {"OffsetX", "1.5"}, {"Empty", ""}};
  EXPECT_EQ(ppd_defaults(ppd), expected);
}

TEST(JobOptions, TheJobsOwnComeBeforeTheQueuesAndTheLastCounts) {
  JobOptions options(parse_options("negative=false Negative=yes OffsetX=2"),
                     ppd_defaults("*DefaultNegative: False\n*DefaultPictureTitle: True\n"
                                  "*DefaultOffsetY: 0.25\n"));
  // The job's earlier negative=false and the queue's False both lose to the job's later
  // Negative=yes.
  EXPECT_TRUE(options.is_on("Negative"));
  EXPECT_TRUE(options.is_on("PICTURETITLE"));
  EXPECT_FALSE(options.is_on("Missing"));
  EXPECT_EQ(options.find("OffsetX"), "2");
  EXPECT_EQ(options.find("offsety"), "0.25");
  EXPECT_EQ(options.find("Missing"), std::nullopt);
}

// The scheduler gives some options once a document, and adds the queue's defaults only below
// the job's: the job's own values are found apart from them, each in order.
TEST(JobOptions, TheJobsOwnValuesAreFoundApartFromTheQueues) {
  JobOptions options(parse_options("document-name-supplied=a.txt media=A4 "
                                   "Document-Name-Supplied='b c.txt'"),
                     ppd_defaults("*DefaultPageSize: Legal\n*Defaultdocument-name-supplied: q\n"));
  // The queue's Legal must stay out of this lookup: job_paper relies on that to take a job's media
  // before the queue's PageSize.
  EXPECT_EQ(options.find_in_job("PageSize"), std::nullopt);
  EXPECT_EQ(options.find("PageSize"), "Legal");
  EXPECT_EQ(options.find_in_job("MEDIA"), "A4");
  // The queue's q is left out, and the second name counts although its case differs.
  EXPECT_EQ(options.all_in_job("document-name-supplied"),
            (std::vector<std::string>{"a.txt", "b c.txt"}));
  EXPECT_TRUE(options.all_in_job("PageSize").empty());
}

}  // namespace
}  // namespace cups
