/*
 * Runs entered_language over a table of PJL lines and compares each result with the row's expected
 * name, so another spelling needs only another row.
 */
#include "printerfacts/pjl_language.h"

#include <gtest/gtest.h>

namespace printerfacts {
namespace {

TEST(PjlLanguage, EveryWayOfWritingEnterLanguageNamesTheLanguage) {
  struct Case {
    const char* line;
    std::optional<std::string> language;
  };
  // ENTERLANGUAGE and @PJLX give none because a letter follows the matched word, while
  // LANGUAGE=PCL passes because "=" is neither letter nor digit.
  const Case cases[] = {
      {"@PJL ENTER LANGUAGE = PCLXL", "PCLXL"},
      {"@PJL ENTER LANGUAGE = PCL XL", "PCLXL"},
      {"@PJL ENTER LANGUAGE=PCL XL\r", "PCLXL"},
      {"@pjl enter language = pcl xl", "PCLXL"},
      {"@PJL ENTER LANGUAGE=PCLXL\r", "PCLXL"},
      {"@PJL  ENTER\tLANGUAGE\t=\tPOSTSCRIPT \r", "POSTSCRIPT"},
      {"@PJL ENTER LANGUAGE = PDF", "PDF"},
      {"@PJL ENTER LANGUAGE = ESCP", "ESCP"},
      {"@PJL ENTER LANGUAGE = PCL", "PCL"},
      {"@PJL ENTER LANGUAGE=PCL\r", "PCL"},
      {"\r@PJL ENTER LANGUAGE = PCL", "PCL"},
      // No language entered.
      {"@PJL ENTER LANGUAGE =", std::nullopt},
      {"@PJL ENTER LANGUAGE PCLXL", std::nullopt},
      {"@PJL SET LANGUAGE = PCLXL", std::nullopt},
      {"@PJL DEFAULT LANGUAGE = PCLXL", std::nullopt},
      {"@PJL COMMENT ENTER LANGUAGE = PDF", std::nullopt},
      {"@PJL ENTERLANGUAGE = PDF", std::nullopt},
      {"@PJLX ENTER LANGUAGE = PDF", std::nullopt},
      {"@PJL JOB", std::nullopt},
      {"@PJL", std::nullopt},
      {"", std::nullopt},
      {"ENTER LANGUAGE = PDF", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Both sides are optionals, so a nullopt row also fails on an empty string: a line that names
    // no language must give no value at all.
    EXPECT_EQ(entered_language(c.line), c.language);
  }
}

}  // namespace
}  // namespace printerfacts
