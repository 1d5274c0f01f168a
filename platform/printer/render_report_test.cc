/*
 * Feeds each case's renderer lines to a report, then checks which lines were let through and what
 * place is named for a PDF and for a PNG pattern.
 */
#include "platform/printer/render_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(RenderReport, KeepsTheCountDropsWhatWasPassedOverAndPassesTheRest) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    // Lines expected back, in order. In the last case the words after the count make its line an
    // ordinary message, so the count stays at -1 and the PNG pattern is named unfilled.
    std::vector<std::string> for_the_user;
    std::string pdf;  // what a pdf: job says
    std::string png;  // what a png: job says
  } cases[] = {
      {"three sheets",
       {"pclrender: not drawn: the font download: 2", "pclrender: 3 sheets, 3 drawn"},
       {},
       "drawn into out/listing.pdf",
       "drawn into out/s-1.png to out/s-3.png"},
      {"one sheet",
       {"pclrender: 1 sheets, 1 drawn"},
       {},
       "drawn into out/listing.pdf",
       "drawn into out/s-1.png"},
      {"nothing drawn",
       {"pclrender: 0 sheets, 0 drawn", "pclrender: the job printed no sheet; nothing written"},
       {"pclrender: the job printed no sheet; nothing written"},
       "",
       ""},
      {"no count said",
       {"pclrender: 3 sheets, 3 drawn and more", "something else"},
       {"pclrender: 3 sheets, 3 drawn and more", "something else"},
       "drawn into out/listing.pdf",
       "drawn into out/s-%d.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new report for each case: a shared one would carry the 0 of "nothing drawn" into "no count
    // said", which would then name no place.
    RenderReport report;
    std::vector<std::string> shown;
    for (const std::string& line : c.lines) {
      if (report.for_the_user(line)) shown.push_back(line);
    }
    EXPECT_EQ(shown, c.for_the_user);
    // Asking changes nothing in the report, so one count answers for both kinds of job.
    EXPECT_EQ(report.where_drawn("out/listing.pdf", false), c.pdf);
    EXPECT_EQ(report.where_drawn("out/s-%d.png", true), c.png);
  }
}

}  // namespace
}  // namespace platform
