/*
 * Checks how JobSplitter cuts a stream into jobs, names them and reports their PJL commands. Split
 * records the events, and split() runs one input through a fresh splitter, either whole or in
 * single bytes, up to finish. The table test compares jobs, names and commands for both ways of
 * feeding. The later tests look at completeness, the bound on held bytes, the open frame and the
 * parsing of names.
 */
#include "pclprinter/job_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/bytes.h"

namespace pclprinter {
namespace {

using platform::testing::bytes_of;

const std::string kExit = "\x1b%-12345X";

// What the splitter found: each job's bytes and name, and the PJL commands in order.
struct Split : SplitEvents {
  // Bytes gather in current over as many calls as the splitter makes, so the tests do not depend
  // on how it divides them.
  void job_bytes(std::span<const unsigned char> bytes) override {
    current.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  void job_end() override {
    jobs.push_back(current);
    // The name has to be read now, because the splitter clears it as soon as job_end returns. A
    // Split with no splitter set records empty names.
    names.push_back(splitter ? splitter->job_name() : std::string());
    current.clear();
  }
  void pjl_command(std::string_view command) override { commands.emplace_back(command); }

  const JobSplitter* splitter = nullptr;
  std::string current;
  std::vector<std::string> jobs;
  std::vector<std::string> names;
  std::vector<std::string> commands;
};

struct Case {
  const char* name;
  std::string input;
  std::vector<std::string> jobs;
  std::vector<std::string> names;
  std::vector<std::string> commands;
};

// The input whole and a byte at a time must split alike.
Split split(const std::string& input, bool byte_by_byte) {
  Split found;
  JobSplitter splitter(found);
  // The two refer to each other: the splitter is built on found, and only then can found be told
  // where to read names.
  found.splitter = &splitter;
  if (byte_by_byte) {
    for (char c : input) splitter.feed(bytes_of(std::string_view(&c, 1)));
  } else {
    splitter.feed(bytes_of(input));
  }
  // A job with no closing EOJ reaches jobs only through this call.
  splitter.finish();
  return found;
}

TEST(JobSplitter, SplitsJobsAsTheirPjlFramesSay) {
  // The literals break after \x1b because E is a hexadecimal digit and would otherwise be read as
  // part of the escape.
  const std::string framed_a = kExit + "@PJL JOB NAME=\"a\"\r\n@PJL ENTER LANGUAGE=PCL\r\n\x1b" +
                               "Ealpha\f" + kExit + "@PJL EOJ NAME=\"a\"\r\n";
  // This frame differs on purpose: blanks around the =, bare newlines, a blank in the name, and no
  // ENTER, so the escape before E is what ends the PJL.
  const std::string framed_b =
      kExit + "@PJL JOB NAME = \"b c\"\n\x1b" + "Ebeta\f" + kExit + "@PJL EOJ\n";
  // Each job is expected with its opening exit and PJL lines and its closing EOJ line. A final
  // exit after the EOJ belongs to no job: it is still held at finish, without data, and is
  // dropped. In the nested case the depth goes 1, 2, 1, 0, and only the last step ends the job.
  const Case cases[] = {
      {"plain PCL is one job",
       "\x1b"
       "Ehello\f\x1b"
       "E",
       {"\x1b"
        "Ehello\f\x1b"
        "E"},
       {""},
       {}},
      {"a framed job, with its name",
       framed_a + kExit,
       {framed_a},
       {"a"},
       {"JOB NAME=\"a\"", "ENTER LANGUAGE=PCL", "EOJ NAME=\"a\""}},
      {"two framed jobs, one by one",
       framed_a + framed_b + kExit,
       {framed_a, framed_b},
       {"a", "b c"},
       {"JOB NAME=\"a\"", "ENTER LANGUAGE=PCL", "EOJ NAME=\"a\"", "JOB NAME = \"b c\"", "EOJ"}},
      {"a status query is no job",
       kExit + "@PJL\r\n@PJL INFO STATUS\r\n" + kExit,
       {},
       {},
       {"", "INFO STATUS"}},
      {"blanks alone are no job", "\r\n \n", {}, {}, {}},
      {"an empty frame is no job",
       kExit + "@PJL JOB NAME=\"x\"\r\n" + kExit + "@PJL EOJ\r\n" + kExit,
       {},
       {},
       {"JOB NAME=\"x\"", "EOJ"}},
      {"a reset before the frame goes with its job",
       "\x1b"
       "E" +
           framed_a,
       {"\x1b"
        "E" +
        framed_a},
       {"a"},
       {"JOB NAME=\"a\"", "ENTER LANGUAGE=PCL", "EOJ NAME=\"a\""}},
      {"an inner frame does not end the job",
       kExit + "@PJL JOB NAME=\"out\"\n@PJL JOB NAME=\"in\"\nX\n" + kExit + "@PJL EOJ\ny" + kExit +
           "@PJL EOJ\n",
       {kExit + "@PJL JOB NAME=\"out\"\n@PJL JOB NAME=\"in\"\nX\n" + kExit + "@PJL EOJ\ny" + kExit +
        "@PJL EOJ\n"},
       {"out"},
       {"JOB NAME=\"out\"", "JOB NAME=\"in\"", "EOJ", "EOJ"}},
      {"an escape that is no exit begins data in PJL",
       kExit + "@PJL SET X=1\r\n\x1b"
               "E!",
       {kExit + "@PJL SET X=1\r\n\x1b"
                "E!"},
       {""},
       {"SET X=1"}},
      {"a line that is not PJL begins data", kExit + "@PJX\n", {kExit + "@PJX\n"}, {""}, {}},
      {"the exit's first bytes alone are data", "\x1b%-123Y", {"\x1b%-123Y"}, {""}, {}},
      {"a job without its end is filed at the end",
       kExit + "@PJL JOB NAME=\"cut\"\nabc",
       {kExit + "@PJL JOB NAME=\"cut\"\nabc"},
       {"cut"},
       {"JOB NAME=\"cut\""}},
      {"PJL in lower case",
       kExit + "@pjl job name=\"low\"\nz\n" + kExit + "@pjl eoj\n",
       {kExit + "@pjl job name=\"low\"\nz\n" + kExit + "@pjl eoj\n"},
       {"low"},
       {"job name=\"low\"", "eoj"}},
  };
  for (const Case& c : cases) {
    for (bool byte_by_byte : {false, true}) {
      // Names the case and the way of feeding in a failure's output, since all cases share the
      // same three checks.
      SCOPED_TRACE(std::string(c.name) + (byte_by_byte ? ", a byte at a time" : ", whole"));
      Split found = split(c.input, byte_by_byte);
      EXPECT_EQ(found.jobs, c.jobs);
      EXPECT_EQ(found.names, c.names);
      EXPECT_EQ(found.commands, c.commands);
    }
  }
}

TEST(JobSplitter, EveryByteOfAJobReachesIt) {
  // Whatever the bytes, a job that holds data is given all of them: nothing between the first
  // data and the end is dropped.
  std::string input = kExit + "@PJL JOB NAME=\"r\"\r\n";
  // 37 is odd, so the values run through all 256 bytes before they repeat: 11, 48, 85 and so on.
  // An escape (27) is always followed by 64, an @, so no universal exit ever completes and the
  // frame stays open until finish.
  for (int i = 0; i < 5000; ++i) input.push_back(static_cast<char>((i * 37 + 11) % 256));
  std::string whole = input;
  Split found = split(input, false);
  std::string given;
  for (const std::string& job : found.jobs) given += job;
  EXPECT_EQ(given, whole);
}

TEST(JobSplitter, HeldPjlIsBounded) {
  std::string line = "@PJL COMMENT " + std::string(200, 'c') + "\r\n";
  // The input has no data at all, only an exit and complete PJL lines of 215 bytes, so nothing but
  // the bound can make the splitter give bytes.
  std::string input = kExit;
  while (input.size() < JobSplitter::kMaxHeld * 2) input += line;
  Split found;
  JobSplitter splitter(found);
  splitter.feed(bytes_of(input));
  // Past the bound the lines count as the job's data, and are kept.
  EXPECT_TRUE(splitter.job_has_data());
  // finish is not called, so the difference is what is still held. The input is 9 + 610 * 215 =
  // 131159 bytes; flushes come at 65537 and 131074, which leaves 85.
  EXPECT_LE(input.size() - found.current.size(), JobSplitter::kMaxHeld);
}

TEST(JobSplitter, KnowsWhenTheBytesEndInsideAFrame) {
  Split found;
  JobSplitter splitter(found);
  splitter.feed(bytes_of(kExit + "@PJL JOB\nabc"));
  // Asked before any finish, which would reset the depth.
  EXPECT_TRUE(splitter.inside_job_frame());
  splitter.feed(bytes_of(kExit + "@PJL EOJ\n"));
  EXPECT_FALSE(splitter.inside_job_frame());
  // The EOJ alone has ended the job; no finish was needed.
  EXPECT_EQ(found.jobs.size(), 1u);
}

TEST(PjlJobName, ReadsTheNameOfAJobCommand) {
  struct NameCase {
    const char* command;
    const char* name;
  };
  // Covers blanks around the =, a NAME after another pair, a lower-case key with a bare value, a
  // NAME that is only text inside another value, a command without pairs, and a quote that is
  // never closed.
  const NameCase cases[] = {
      {"JOB NAME=\"Letter\"", "Letter"},     {"JOB NAME = \"Two words\" START=1", "Two words"},
      {"JOB START=2 NAME=\"late\"", "late"}, {"JOB name=bare", "bare"},
      {"JOB DISPLAY=\"NAME=x\"", ""},        {"JOB", ""},
      {"JOB NAME=\"unclosed", "unclosed"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(pjl_job_name(c.command), c.name);
  }
}

}  // namespace
}  // namespace pclprinter
