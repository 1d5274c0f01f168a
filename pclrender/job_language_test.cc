/*
 * Runs a table of small print jobs through JobLanguage and compares the description it ends up
 * with against the expected one. Each job goes through two fresh detectors, since one keeps its
 * state and its verdict between calls to feed(). Jobs that may be PCL 5 expect an empty
 * description.
 */
#include "pclrender/job_language.h"

#include <gtest/gtest.h>

#include <string>

namespace pclrender {
namespace {

// Each job whole, and again one byte at a time: what a job is does not hang on its reads.
std::string what_of(const std::string& job) {
  std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(job.data()),
                                       job.size());
  JobLanguage whole;
  whole.feed(bytes);
  JobLanguage bytewise;
  // The result of feed() can be ignored: once what() is set, later calls return before taking a
  // byte, so the verdict stays.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytewise.feed(bytes.subspan(i, 1));
  EXPECT_EQ(whole.what(), bytewise.what());
  return whole.what();
}

TEST(JobLanguage, NamesWhatIsNotPcl5) {
  const std::string uel = "\x1b%-12345X";
  struct Case {
    const char* name;
    std::string job;
    std::string what;
  };
  // Literals break after \x1b where an E follows, because E is a hex digit and would join the
  // escape. In the near miss, the ESC after %-1234 drops the match count from 7 to 1, not 0, so
  // the real exit still completes.
  const Case cases[] = {
      {"a PDF", "%PDF-1.7\n%\xe2\xe3\n1 0 obj", "a PDF document"},
      {"PostScript", "%!PS-Adobe-3.0\n", "a PostScript document"},
      {"PCL XL as a driver sends it",
       uel + "@PJL JOB\r\n@PJL ENTER LANGUAGE = PCLXL\r\n) HP-PCL XL;2;0\r\n",
       "a PCL XL job (PJL ENTER LANGUAGE = PCLXL)"},
      {"PCL XL written with a space",
       uel + "@PJL JOB\r\n@PJL ENTER LANGUAGE = PCL XL\r\n) HP-PCL XL;2;0\r\n",
       "a PCL XL job (PJL ENTER LANGUAGE = PCLXL)"},
      {"a bare PCL XL stream", ") HP-PCL XL;2;0;Comment\n\xc0", "a PCL XL job"},
      {"PJL in any case, no spaces", uel + "@pjl enter language=postscript\n",
       "a PostScript job (PJL ENTER LANGUAGE = POSTSCRIPT)"},
      {"PostScript after a PCL job",
       "\x1b"
       "Ehello\f" +
           uel + "%!PS\n",
       "a PostScript document"},
      {"PostScript after a near miss of the exit",
       "\x1b"
       "E\x1b*b3Wabc\x1b%-1234\x1b%-12345X%!PS\n",
       "a PostScript document"},
      {"another language", uel + "@PJL ENTER LANGUAGE = ESCP\n",
       "a job in the printer language ESCP (PJL ENTER LANGUAGE = ESCP)"},
      // What is PCL 5, or may be.
      {"PCL through PJL",
       uel + "@PJL ENTER LANGUAGE = PCL\r\n\x1b"
             "E%!PS\f",
       ""},
      {"a PCL job",
       "\x1b"
       "E\x1b&l1O%PDF text\f",
       ""},
      {"text that only starts like PJL", "@PJ\nx", ""},
      {"a PJL comment that speaks of entering a language",
       uel + "@PJL COMMENT ENTER LANGUAGE = PDF by hand\n\x1b"
             "E",
       ""},
      {"a long PJL comment",
       uel + "@PJL COMMENT " + std::string(1000, 'x') +
           "\n\x1b"
           "E",
       ""},
      {"an empty job", "", ""},
  };
  for (const Case& c : cases) {
    // Names the case in failures from what_of() too, whose own check compares the two feeds.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(what_of(c.job), c.what);
  }
}

}  // namespace
}  // namespace pclrender
