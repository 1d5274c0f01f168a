/*
 * Pins down the cleaning of job names with a table of inputs, and the layout of a stem with one
 * known time.
 */
#include "pclprinter/job_name.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace pclprinter {
namespace {

TEST(SafeJobName, KeepsOnlyWhatIsSafeInAFileName) {
  struct Case {
    const char* name;
    std::string given;
    std::string safe;
  };
  // The control-byte case gives its length, 10, because the string holds a NUL at which a plain
  // literal would be cut.
  const Case cases[] = {
      {"plain", "Letter", "Letter"},
      {"blanks", "Microsoft Word - Report.doc", "Microsoft_Word_-_Report.doc"},
      {"slashes", "/etc/passwd", "etc_passwd"},
      {"parent folder", "../../x", "x"},
      {"leading dots", "..hidden", "hidden"},
      {"control bytes", std::string("a\nb\x1b[2Jc\0d", 10), "a_b_2Jc_d"},
      {"UTF-8", "Caf\xc3\xa9 cr\xc3\xa8me", "Caf_cr_me"},
      {"nothing safe", "\xff/\n", "job"},
      {"empty", "", "job"},
      {"long", std::string(200, 'x'), std::string(kMaxNameBytes, 'x')},
      {"trailing junk", "end///", "end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(safe_job_name(c.given), c.safe);
    EXPECT_LE(safe_job_name(c.given).size(), kMaxNameBytes);
  }
}

TEST(JobStem, IsTheLocalTimeThenTheSequenceThenTheName) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // job_stem() uses local time, so the expected text holds only with the zone set to UTC above.
  EXPECT_EQ(job_stem(1'798'952'102, 3, "Letter"), "20270103-045502-3-Letter");
}

}  // namespace
}  // namespace pclprinter
