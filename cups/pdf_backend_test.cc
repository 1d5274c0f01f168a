// The backend that files jobs as PDF files: the folder its device URI names, what it makes of
// pclprinter's lines, and the backend as the scheduler runs it, against a stand-in pclprinter
// that records what it was given and says what each case needs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cups/filing_report.h"
#include "cups/pdf_folder_uri.h"
#include "testsupport/test_support.h"

namespace cups {
namespace {

using platform::testing::read_file;
using platform::testing::write_file;

// Runs each URI through pdf_folder_of_uri. An accepted one must give its folder byte for byte; a
// refused one must give both the case's reason and the form that the backend takes, so that
// whoever set a wrong device reads what to write instead.
TEST(PdfFolderUri, GivesTheFolderOfEachFormAndRefusesOthers) {
  struct Case {
    const char* name;
    const char* uri;
    const char* folder;  // nullptr: refused
    const char* reason;  // part of the refusal
  };
  const Case cases[] = {
      {"a folder", "laserkit-pdf:/var/spool/laserkit-pdf", "/var/spool/laserkit-pdf", ""},
      {"an empty host", "laserkit-pdf:///srv/filed", "/srv/filed", ""},
      {"escapes", "laserkit-pdf:/srv/Office%20PDFs/caf%C3%A9", "/srv/Office PDFs/caf\xc3\xa9", ""},
      {"a host", "laserkit-pdf://server/srv/filed", nullptr, "a folder of another host"},
      {"no folder", "laserkit-pdf:", nullptr, "names no absolute folder"},
      {"a relative folder", "laserkit-pdf:filed", nullptr, "names no absolute folder"},
      {"a query", "laserkit-pdf:/srv/filed?mode=0777", nullptr, "a query or fragment"},
      {"a bad escape", "laserkit-pdf:/srv/a%2", nullptr, "a % that two hex digits do not follow"},
      {"a NUL", "laserkit-pdf:/srv/a%00b", nullptr, "a %00"},
      {"another scheme", "file:/srv/filed", nullptr, "not a URI of this backend"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Result<std::string> folder = pdf_folder_of_uri(c.uri);
    if (c.folder) {
      // ASSERT rather than EXPECT: the next line dereferences the result, which holds no folder
      // after a refusal.
      ASSERT_TRUE(folder) << folder.error().message();
      EXPECT_EQ(*folder, c.folder);
    } else {
      ASSERT_FALSE(folder);
      EXPECT_NE(folder.error().message().find(c.reason), std::string::npos)
          << folder.error().message();
      EXPECT_NE(folder.error().message().find("laserkit-pdf:/FOLDER"), std::string::npos);
    }
  }
}

// Checks how one line of standard error becomes a FiledJob, KeptJob, LostJob or OtherLine. A line
// that starts like a known one but does not fit its form must come back whole as an OtherLine, so
// that its text is not dropped and no wrong count is taken from it.
TEST(FilingReport, ReadsEachLineOfPclprinter) {
  struct Case {
    const char* name;
    const char* line;
    FilingLine expected;
  };
  // The count is read from the end of the line: "Q (3) x.pdf (12 sheets)" is 12 sheets of a file
  // whose name keeps its own "(3)". Both "sheet" and "sheets" are taken, while a missing, negative
  // or non-numeric count makes the line an OtherLine.
  const Case cases[] = {
      {"a PDF", "pclprinter: filed /srv/f/Report.pdf (3 sheets)", FiledJob{"/srv/f/Report.pdf", 3}},
      {"one sheet", "pclprinter: filed /srv/f/a.pdf (1 sheet)", FiledJob{"/srv/f/a.pdf", 1}},
      {"a name with brackets", "pclprinter: filed /srv/f/Q (3) x.pdf (12 sheets)",
       FiledJob{"/srv/f/Q (3) x.pdf", 12}},
      {"kept", "pclprinter: kept /srv/f/a.pcl: no sheet could be drawn",
       KeptJob{"/srv/f/a.pcl", "no sheet could be drawn"}},
      {"kept in a folder whose name holds a colon", "pclprinter: kept /srv/a: b/x.pcl: why: this",
       KeptJob{"/srv/a: b/x.pcl", "why: this"}},
      {"no count", "pclprinter: filed /srv/f/a.pdf", OtherLine{"pclprinter: filed /srv/f/a.pdf"}},
      {"a count that is no number", "pclprinter: filed /srv/f/a.pdf (x sheets)",
       OtherLine{"pclprinter: filed /srv/f/a.pdf (x sheets)"}},
      {"a negative count", "pclprinter: filed /srv/f/a.pdf (-2 sheets)",
       OtherLine{"pclprinter: filed /srv/f/a.pdf (-2 sheets)"}},
      {"lost", "pclprinter: lost a job: /srv/f: No space left on device",
       LostJob{"/srv/f: No space left on device"}},
      {"kept with no reason", "pclprinter: kept /srv/f/a.pcl",
       OtherLine{"pclprinter: kept /srv/f/a.pcl"}},
      {"a message", "pclprinter: listening on 127.0.0.1:9100",
       OtherLine{"pclprinter: listening on 127.0.0.1:9100"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is passed in because a colon and a space can stand in the path as well as before
    // the reason. For "/srv/a: b/x.pcl: why: this" the first such pair would cut the path at
    // /srv/a and the last would leave "this" as the reason; knowing the folder /srv/a: b puts the
    // cut after x.pcl. The name is compared as a std::string so that the text counts, not the
    // pointer.
    EXPECT_EQ(
        read_filing_line(c.line, c.name == std::string("kept in a folder whose name holds a colon")
                                     ? "/srv/a: b"
                                     : "/srv/f"),
        c.expected);
  }
}

// pclprinter's stand-in: keeps its arguments, its standard input and its umask in the test's
// folder, writes STANDIN_SAYS on standard error and exits with STANDIN_EXIT; with STANDIN_WAIT
// it waits instead, its pid in the folder, until a SIGTERM, which it takes a while to end by.
constexpr const char* kStandIn = R"(#!/bin/sh
for a in "$@"; do printf '%s\n' "$a"; done > "$STANDIN_DIR/args"
cat > "$STANDIN_DIR/stdin"
umask > "$STANDIN_DIR/umask"
ls /proc/$$/fd > "$STANDIN_DIR/fds"
printf '%b' "$STANDIN_SAYS" >&2
if [ -n "$STANDIN_WAIT" ]; then
  trap 'sleep 0.3; echo kept > "$STANDIN_DIR/ended"; exit 0' TERM
  echo $$ > "$STANDIN_DIR/pid"
  while :; do sleep 0.05; done
fi
exit "${STANDIN_EXIT:-0}"
)";

class PdfBackend : public ::testing::Test {
 protected:
  PdfBackend() {
    std::filesystem::create_directory(folder_);
    write_file(standin_, kStandIn);
    // Mode 0755. A script started by its #! line needs the execute bit, and read permission too,
    // since the shell opens the file itself.
    std::filesystem::permissions(
        standin_, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                      std::filesystem::perms::others_exec | std::filesystem::perms::group_read |
                      std::filesystem::perms::others_read);
  }

  std::vector<std::string> settings(const std::string& says, int exit = 0,
                                    const std::string& uri = "") const {
    return {"DEVICE_URI=" + (uri.empty() ? "laserkit-pdf:" + folder_ : uri),
            "LASERKIT_PCLPRINTER=" + standin_, "STANDIN_DIR=" + dir_.path().string(),
            "STANDIN_SAYS=" + says, "STANDIN_EXIT=" + std::to_string(exit)};
  }
  // A run as the scheduler makes it: job-id user title copies options [file].
  platform::testing::ProgramRun run(const std::string& title, const std::string& copies,
                                    const std::optional<std::string>& file,
                                    const std::vector<std::string>& settings,
                                    const std::string& input = "") const {
    std::vector<std::string> arguments{"7", "someone", title, copies, ""};
    // Without a file the backend gets five arguments and takes the job from standard input; with
    // one it gets six and reads the file.
    if (file) arguments.push_back(*file);
    return platform::testing::run_program(PDF_BACKEND, arguments, dir_.path(), settings, input);
  }
  std::string job(const std::string& bytes) const {
    write_file(dir_.file("d00007-001"), bytes);
    return dir_.file("d00007-001");
  }
  std::vector<std::string> standin_arguments() const {
    std::vector<std::string> lines;
    std::string text = read_file(dir_.path() / "args");
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }
  bool standin_ran() const { return std::filesystem::exists(dir_.path() / "args"); }

  // Must be declared before folder_ and standin_: members are initialised in order of declaration,
  // and both of those ask dir_ for their paths.
  platform::testing::TempDir dir_;
  std::string folder_ = dir_.file("filed");
  std::string standin_ = dir_.file("pclprinter");
};

// Two literals, because a hex escape runs on as long as hex digits follow: written as one, the E
// and the a would join \x1b. The bytes are ESC E, the PCL reset, then text and a form feed.
constexpr const char* kPcl =
    "\x1b"
    "Ea job\f";

// No shell between: a title is one argument, whatever it holds.
TEST_F(PdfBackend, AJobFileIsFiledOnceForEachCopyUnderItsTitle) {
  // Quotes, a variable, a semicolon and backquotes: a shell on the way would split or expand
  // these, and the --job-name argument would no longer equal the title.
  const std::string title = "Q3 \"report\" $HOME; rm -rf x `id`";
  auto result =
      run(title, "3", job(kPcl), settings("pclprinter: filed " + folder_ + "/Q3.pdf (2 sheets)\n"));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(standin_arguments(),
            (std::vector<std::string>{"--inetd", "--into", folder_, "--job-name", title}));
  // Three copies of a job file reach one run of pclprinter as its bytes three times over. The page
  // total stays at the 2 sheets that pclprinter reported; it is not multiplied by the copies.
  EXPECT_EQ(read_file(dir_.path() / "stdin"), std::string(kPcl) + kPcl + kPcl);
  EXPECT_EQ(result.err, "INFO: filed " + folder_ + "/Q3.pdf (2 sheets)\nPAGE: total 2\n");
}

// The filters before the backend made the copies.
TEST_F(PdfBackend, AJobOnStandardInputIsFiledAsItComes) {
  auto result = run("t", "2", std::nullopt,
                    settings("pclprinter: filed " + folder_ + "/t.pdf (1 sheet)\n"), kPcl);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // Two copies were asked for, yet the bytes arrive once: copies count for a job file, not for
  // standard input.
  EXPECT_EQ(read_file(dir_.path() / "stdin"), kPcl);
  EXPECT_EQ(result.err, "INFO: filed " + folder_ + "/t.pdf (1 sheet)\nPAGE: total 1\n");
}

// Sets what pclprinter says and how it exits against what the scheduler gets. The exit codes are
// those of CUPS backends: 0 for a job done, 1 for one that failed, 5 to cancel the job. A kept or
// lost job changes the code even though pclprinter itself exits with 0.
TEST_F(PdfBackend, EndsAsPclprinterSaysTheJobWasFiled) {
  struct Case {
    const char* name;
    std::string says;
    int pclprinter_exit;
    int exit_code;
    std::string err;
  };
  const std::string f = folder_;
  // Sheets are summed over the filed lines into one PAGE line, so 3 and 1 give "total 4". A
  // message that starts with the path of a filed PDF becomes a WARNING before that line; another
  // one follows it as INFO, or turns into an ERROR when pclprinter fails. The count is worded
  // afresh: "(1 sheets)" comes out as "(1 sheet)".
  const Case cases[] = {
      {"one PDF", "pclprinter: filed " + f + "/a.pdf (3 sheets)\n", 0, 0,
       "INFO: filed " + f + "/a.pdf (3 sheets)\nPAGE: total 3\n"},
      {"two jobs in one stream, each counted",
       "pclprinter: filed " + f + "/a.pdf (3 sheets)\npclprinter: filed " + f +
           "/a-2.pdf (1 sheet)\n",
       0, 0,
       "INFO: filed " + f + "/a.pdf (3 sheets)\nINFO: filed " + f +
           "/a-2.pdf (1 sheet)\nPAGE: total 4\n"},
      {"a message beside the PDF",
       "pclprinter: 2 commands not drawn\npclprinter: filed " + f + "/a.pdf (1 sheet)\n", 0, 0,
       "INFO: filed " + f +
           "/a.pdf (1 sheet)\nPAGE: total 1\nINFO: pclprinter: 2 commands not drawn\n"},
      {"a job that could not be drawn is cancelled, its bytes kept",
       "pclprinter: kept " + f + "/a.pcl: it prints no sheet\n", 0, 5,
       "ERROR: the job could not be drawn as a PDF: it prints no sheet; its bytes are kept in " +
           f + "/a.pcl\n"},
      {"the sheets filed before a kept job are counted",
       "pclprinter: filed " + f + "/a.pdf (2 sheets)\npclprinter: kept " + f +
           "/a-2.pcl: cut short\n",
       0, 5,
       "INFO: filed " + f +
           "/a.pdf (2 sheets)\nERROR: the job could not be drawn as a PDF: cut "
           "short; its bytes are kept in " +
           f + "/a-2.pcl\nPAGE: total 2\n"},
      {"a PDF of a job cut short is filed with a warning",
       "pclprinter: filed " + f + "/a.pdf (1 sheets)\npclprinter: " + f +
           "/a.pdf: the job ended inside a raster graphic\n",
       0, 0,
       "INFO: filed " + f + "/a.pdf (1 sheet)\nWARNING: " + f +
           "/a.pdf: the job ended inside a raster graphic\nPAGE: total 1\n"},
      {"a job that the folder did not take fails",
       "pclprinter: lost a job: " + f + ": No space left on device\n", 0, 1,
       "ERROR: a job was lost, neither filed nor kept: " + f + ": No space left on device\n"},
      {"pclprinter fails", "pclprinter: " + f + ": No space left on device\n", 1, 1,
       "ERROR: pclprinter: " + f +
           ": No space left on device\nERROR: the job was not filed whole: " + standin_ +
           " exited with status 1\n"},
      {"pclprinter says nothing", "", 0, 1, "ERROR: " + standin_ + " filed nothing of the job\n"},
      {"a name's control characters are shown",
       "pclprinter: filed " + f + "/a\x1b[2J\x07.pdf (1 sheet)\n", 0, 0,
       "INFO: filed " + f + "/a\\e[2J\\x07.pdf (1 sheet)\nPAGE: total 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run("a", "1", job(kPcl), settings(c.says, c.pclprinter_exit));
    EXPECT_EQ(result.exit_code, c.exit_code);
    // Compares the whole of standard error, so an extra line or a changed order fails the case as
    // well as a wrong word.
    EXPECT_EQ(result.err, c.err);
  }
}

// The queue stops, with the reason, before pclprinter is run: the job waits for the
// administrator, and is never done.
TEST_F(PdfBackend, AFolderThatCannotBeWrittenStopsTheQueue) {
  struct Case {
    const char* name;
    std::string folder;
    bool unprivileged;
    std::string err;
  };
  write_file(dir_.file("a-file"), "x");
  const Case cases[] = {
      {"no folder", dir_.file("gone"), false,
       "ERROR: cannot file the job: the PDF folder " + dir_.file("gone") + ": it does not exist\n"},
      {"a file", dir_.file("a-file"), false,
       "ERROR: cannot file the job: the PDF folder " + dir_.file("a-file") +
           ": it is not a folder\n"},
      {"a folder of another user", folder_, true,
       "ERROR: cannot file the job: the PDF folder " + folder_ +
           ": Permission denied for user nobody\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.unprivileged) {
      // Leaves out this case alone when the tests do not run as root; the other cases still count.
      if (::geteuid() != 0) continue;  // only root runs it as another user
      // Another user reaches the job and the folder, and may not write there.
      std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all |
                                                    std::filesystem::perms::group_read |
                                                    std::filesystem::perms::group_exec |
                                                    std::filesystem::perms::others_read |
                                                    std::filesystem::perms::others_exec);
    }
    // standin_ran() looks for this file, so a leftover from one case would count against the next.
    std::filesystem::remove(dir_.path() / "args");
    std::vector<std::string> arguments{"7", "someone", "t", "1", "", job(kPcl)};
    auto result = platform::testing::launch(
        PDF_BACKEND, arguments, dir_.path(), settings("", 0, "laserkit-pdf:" + c.folder),
        platform::testing::Launch{.unprivileged = c.unprivileged});
    // 4 is the CUPS backend code that stops the queue and keeps the job, where 5 would cancel it.
    EXPECT_EQ(result.exit_code, 4);
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(standin_ran());
  }
}

// The folder is in order here, so the program that cannot be run is the one thing left to stop the
// queue. The message names the setting that mends it.
TEST_F(PdfBackend, AMissingPclprinterStopsTheQueue) {
  std::vector<std::string> with = settings("");
  with[1] = "LASERKIT_PCLPRINTER=" + dir_.file("none");
  auto result = run("t", "1", job(kPcl), with);
  EXPECT_EQ(result.exit_code, 4);
  EXPECT_EQ(result.err, "ERROR: cannot file the job: " + dir_.file("none") +
                            " could not be run (set LASERKIT_PCLPRINTER)\n");
}

// The filters before a stopping backend end as they should: their job is not cut short, so no
// failed write of theirs follows the backend's ERROR: as the queue's last word.
TEST_F(PdfBackend, AStoppedQueueTakesWhatTheFiltersSendFirst) {
  struct Case {
    const char* name;
    std::string uri;
    std::string pclprinter;
  };
  const Case cases[] = {
      {"no folder", "laserkit-pdf:" + dir_.file("gone"), standin_},
      {"no pclprinter", "laserkit-pdf:" + folder_, dir_.file("none")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> with = settings("", 0, c.uri);
    with[1] = "LASERKIT_PCLPRINTER=" + c.pclprinter;
    // The 4,000,000 bytes are far more than a pipe holds, so head can finish with 0 only if the
    // backend reads on to the end; otherwise its write fails. The shell passes PDF_BACKEND to the
    // script as $0, and the pipeline's exit code is that of its last command, the backend.
    auto result = platform::testing::run_program(
        "/bin/sh",
        {"-c", "{ head -c 4000000 /dev/zero; echo $? > filter-status; } | \"$0\" 7 someone t 1 ''",
         PDF_BACKEND},
        dir_.path(), with);
    EXPECT_EQ(result.exit_code, 4);
    EXPECT_EQ(read_file(dir_.path() / "filter-status"), "0\n");
    EXPECT_TRUE(result.err.starts_with("ERROR: cannot file the job: ")) << result.err;
  }
}

// Nobody but the folder's owner and group reads the filed jobs; pclprinter has the job and its
// three standard descriptors, not the scheduler's back and side channels (3 and 4).
TEST_F(PdfBackend, PclprinterRunsWithTheFilesMaskAndNoChannelOfTheScheduler) {
  std::vector<std::string> with = settings("pclprinter: filed " + folder_ + "/t.pdf (1 sheet)\n");
  // Opens 3 and 4 as the scheduler would, then replaces the shell with the backend, which so
  // inherits both. Without them open, their absence in pclprinter would prove nothing.
  auto result = platform::testing::run_program(
      "/bin/sh",
      {"-c", "exec 3</dev/null 4</dev/null; exec \"$0\" 7 someone t 1 '' \"$1\"", PDF_BACKEND,
       job(kPcl)},
      dir_.path(), with);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // A mask of 027 takes writing from the group and everything from others: a file created with
  // 0666 ends up as 0640.
  EXPECT_EQ(read_file(dir_.path() / "umask"), "0027\n");
  // The added newline lets the first entry be found like the rest, between two newlines, so that
  // 10 does not pass for 0.
  std::string fds = "\n" + read_file(dir_.path() / "fds");
  // Shows that the list was really written; an empty one would pass the two checks after it.
  EXPECT_NE(fds.find("\n0\n"), std::string::npos) << fds;
  EXPECT_EQ(fds.find("\n3\n"), std::string::npos) << fds;
  EXPECT_EQ(fds.find("\n4\n"), std::string::npos) << fds;
}

TEST_F(PdfBackend, ACancelledJobEndsPclprinter) {
  std::vector<std::string> with = settings("");
  with.push_back("STANDIN_WAIT=1");
  std::vector<std::string> arguments{"7", "someone", "t", "1", "", job(kPcl)};
  platform::testing::StartedProgram backend(PDF_BACKEND, arguments, dir_.path(), with);
  backend.end_input();
  using namespace std::chrono_literals;
  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (read_file(dir_.path() / "pid").empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  ASSERT_FALSE(read_file(dir_.path() / "pid").empty());
  backend.signal(SIGTERM);
  platform::testing::ProgramRun ended = backend.finish();
  EXPECT_EQ(ended.signal, SIGTERM);
  // pclprinter had its time to keep what it held before the backend ended, and is gone.
  EXPECT_EQ(read_file(dir_.path() / "ended"), "kept\n");
}

// CUPS runs a backend without arguments to list its devices, one to a line: class, URI, make and
// model, description and device ID. The run gets no settings, and the folder offered is the
// default one.
TEST_F(PdfBackend, WithNoArgumentsItOffersItsDeviceForLpinfo) {
  auto result = platform::testing::run_program(PDF_BACKEND, {}, dir_.path());
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out,
            "file laserkit-pdf:/var/spool/laserkit-pdf \"laserkit PDF folder\" \"PDF files in "
            "/var/spool/laserkit-pdf\" \"MFG:laserkit;MDL:PDF folder;CMD:PCL;\"\n");
}

// Two arguments where at least five are needed. The exit code is 1, a failure, and not the 4 that
// stops the queue.
TEST_F(PdfBackend, ABadCommandLineGetsItsUsage) {
  auto result = platform::testing::run_program(PDF_BACKEND, {"7", "someone"}, dir_.path());
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            "Usage: laserkit-pdf job-id user title copies options [file]\n"
            "ERROR: laserkit-pdf: needs job-id user title copies options [file]\n");
  EXPECT_FALSE(standin_ran());
}

}  // namespace
}  // namespace cups
