/*
 * Runs the built twoup program as a child process and compares its exit status, its two output
 * streams and the bytes that reach the printer with what is expected. The fixture gives each test
 * a scratch directory, a fixed clock and an LPT1 that names a file in it, and its helpers build
 * the expected PCL: sheet or page for the paper, job for the frame around it. Many tests walk a
 * table of cases; since the program appends to a printer file, they remove it before each run. For
 * signals, a thread plays a slow printer on a named pipe while the program is started, watched and
 * interrupted half way.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/loopback_printer.h"
#include "testsupport/test_support.h"
#include "twoup/exit_status.h"
#include "twoup/page_formatter.h"

namespace twoup {
namespace testing {
using platform::testing::launch;
using platform::testing::Launch;
using Run = platform::testing::ProgramRun;
}  // namespace testing
namespace {

using platform::testing::read_file;
using platform::testing::write_file;

// One entry of the child's environment, in NAME=value form. It fixes the date and time in page
// headers, so that sheet() and page() can spell them out as constants.
constexpr std::string_view kEpoch = "SOURCE_DATE_EPOCH=550747500";  // 06/15/1987 09:25 UTC

// The printer file lies beside docs, not in it, so a pattern given in docs cannot match it. The
// leading :: in the base class is needed because plain testing would find twoup::testing, declared
// above.
class TwoupProgram : public ::testing::Test {
 protected:
  // Only docs is created. The printer file is merely named, so a test can tell from its absence
  // that a run never opened the printer.
  void SetUp() override {
    std::filesystem::create_directory(dir_.path() / "docs");
    printer_ = dir_.file("printer.pcl");
  }
  // An empty lpt1 stands for the fixture's printer file; anything else is passed on as LPT1 as it
  // is, such as a device, a printer's URI or a command behind a bar. The program runs inside docs,
  // so relative arguments are looked up there.
  testing::Run run(const std::vector<std::string>& arguments, std::string lpt1 = "",
                   const testing::Launch& how = {}) {
    if (lpt1.empty()) lpt1 = printer_;
    return testing::launch(TWOUP_PROGRAM, arguments, dir_.path() / "docs",
                           {std::string(kEpoch), "LPT1=" + lpt1}, how);
  }
  // For tests that change how the child is launched, such as its input or output, but keep the
  // printer file.
  testing::Run run_with(const std::vector<std::string>& arguments, const testing::Launch& how) {
    return run(arguments, "", how);
  }
  // As a full path, because the program announces and heads files by their full names, even when
  // the argument was relative.
  std::string docs() const { return (dir_.path() / "docs").string(); }
  std::string printed() const { return read_file(printer_); }
  // The expected bytes of a sheet with one page, numbered 001, on its left half. The name must
  // have at most 40 bytes, as the padding is 40 less its size in an unsigned type. It is padded by
  // bytes, so a name in UTF-8 beyond ASCII needs a header of its own.
  std::string sheet(const std::string& name, const std::string& text) const {
    std::string padded = name + std::string(40 - name.size(), ' ');
    return "\x1b&a0r85m5L\rFile: " + padded + "06/15/1987   09:25  --  Page: 001\r\n\r\n" + text +
           "\f";
  }
  // A logical page under its header, on the left or the right of a sheet.
  static std::string page(const std::string& name, int number, const std::string& text, bool left) {
    // A right page is preceded by the rule between the halves: one bar here and 67 more below it,
    // 68 in all, which covers the two header lines and the 66 lines of text. The margins then move
    // from columns 88 and 90 to 91 and 171.
    std::string bars = "\x1b&a0r90m88L\r|";
    for (int i = 0; i < 67; ++i) bars += "\r\n|";
    // The fixed text takes 43 bytes (6 before the name, 33 after it and 4 of line ends), so a
    // padded name of 40 makes 83 and the buffer has room to spare. %-40s pads but does not
    // shorten: a name over 40 bytes would push the date to the right.
    char header[128];
    std::snprintf(header, sizeof header, "File: %-40s06/15/1987   09:25  --  Page: %03d\r\n\r\n",
                  name.c_str(), number);
    // No form feed is added here, since a left page may be followed by a right one on the same
    // sheet. The caller ends the sheet with "\f" after its last page.
    return (left ? "\x1b&a0r85m5L\r" : bars + "\x1b&a0r171m91L\r") + header + text;
  }
  // The frame that a run puts around its sheets. job("") is the output of a run that opened the
  // printer but had no page to print.
  std::string job(const std::string& sheets) const {
    return std::string(kJobSetup) + sheets + std::string(kClosingReset);
  }

  platform::testing::TempDir dir_;
  std::string printer_;
};

// Only a terminal as input gets this answer. With a file, a pipe or a closed input and no
// argument, the program lists standard input, as
// StandardInputIsListedForADashOrWhenNoArgumentIsGiven shows.
TEST_F(TwoupProgram, WithoutArgumentsOnATerminalReadsNoMinds) {
  auto result = run_with({}, {.input = testing::Launch::Input::terminal});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "I don't read minds.\n");
  EXPECT_FALSE(std::filesystem::exists(printer_));
}

TEST_F(TwoupProgram, HelpAndVersionAloneAnswerOnStandardOutputAndPrintNothing) {
  struct Case {
    std::string argument;
    std::string begins;
  };
  for (const Case& c : {Case{"--help", "Usage: twoup [OPTION]... [FILE-OR-PATTERN | -]...\n"},
                        Case{"--version", "twoup (laserkit) "}}) {
    SCOPED_TRACE(c.argument);
    auto result = run({c.argument});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out.substr(0, c.begins.size()), c.begins);
    EXPECT_EQ(result.out.back(), '\n');
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(std::filesystem::exists(printer_));
    // Their answer must arrive, too.
    auto full = run_with({c.argument}, {.output = testing::Launch::Output::full});
    // The full device refuses each write, so the answer is lost. That has to show in the status,
    // with 2 instead of 0.
    EXPECT_EQ(full.exit_code, 2);
    EXPECT_EQ(full.err, "twoup: cannot write to standard output\n");
  }
  // Every option is in the help.
  const std::string help = run({"--help"}).out;
  // Each option is searched for with the line break and indent before it and a space after it, so
  // a mention in running text, or a longer option that begins alike, does not count.
  for (const char* option :
       {"--title=NAME", "--tab-size=N", "--pages=RANGE", "--line-numbers", "--duplex[=long|short]",
        "--paper=PAPER", "--encoding=ENC", "--binary", "--help", "--version"}) {
    EXPECT_NE(help.find(std::string("\n  ") + option + " "), std::string::npos) << option;
  }
  // Beside other words too; the first of them answers.
  auto result = run({"a.txt", "--version", "--help"});
  // a.txt does not exist, yet the status is 0: --version answers before any name is looked up. It
  // also wins over --help because it comes first.
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out.substr(0, 17), "twoup (laserkit) ");
  EXPECT_FALSE(std::filesystem::exists(printer_));
}

// f.txt exists, so none of these runs can be refused for want of a file. The printer file must not
// even be created, which shows that the command line is checked before the printer is opened.
TEST_F(TwoupProgram, UnknownOptionsAndWrongValuesAreRefusedBeforeAnythingIsPrinted) {
  write_file(docs() + "/f.txt", "f");
  const std::string usage =
      "\nUsage: twoup [OPTION]... [FILE-OR-PATTERN | -]...\n"
      "Try 'twoup --help' for more information.\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string reason;
  };
  // The values sit on the edges of what is allowed: 0 and 81 around a tab size of 1 to 80, a page
  // range that runs backwards, an empty item between commas. "--help" with "-x" shows that an
  // unknown option is refused even when an earlier word would have been answered.
  const Case cases[] = {
      {{"-n", "2", "f.txt"}, "unknown option '-n'"},
      {{"f.txt", "--bogus"}, "unknown option '--bogus'"},
      {{"--help", "-x"}, "unknown option '-x'"},
      {{"-f.txt"}, "unknown option '-f.txt'"},
      {{"--help=me"}, "option '--help' takes no value"},
      {{"f.txt", "--title"}, "option '--title' needs a value"},
      {{"--tab-size=0"}, "option '--tab-size': a number of columns from 1 to 80, not '0'"},
      {{"--tab-size", "8x"}, "option '--tab-size': a number of columns from 1 to 80, not '8x'"},
      {{"--tab-size=81"}, "option '--tab-size': a number of columns from 1 to 80, not '81'"},
      {{"--pages=3-2"}, "option '--pages': pages such as 3, 2-5, 7- or 1,4-6, not '3-2'"},
      {{"--pages=1,,2"}, "option '--pages': pages such as 3, 2-5, 7- or 1,4-6, not '1,,2'"},
      {{"--pages=0"}, "option '--pages': pages such as 3, 2-5, 7- or 1,4-6, not '0'"},
      {{"--pages=-"}, "option '--pages': pages such as 3, 2-5, 7- or 1,4-6, not '-'"},
      {{"--line-numbers=yes"}, "option '--line-numbers' takes no value"},
      {{"--duplex=both"}, "option '--duplex': long or short, not 'both'"},
      {{"--paper=A5"}, "option '--paper': letter, a4 or legal, not 'A5'"},
      {{"--encoding=ascii"},
       "option '--encoding': auto, utf-8, latin-1, pc-8 or unicode, not 'ascii'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    auto result = run(c.arguments);
    EXPECT_EQ(result.exit_code, kExitBadCommandLine);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "twoup: " + c.reason + usage);
    EXPECT_FALSE(std::filesystem::exists(printer_));
  }
}

// Each option alone, and the pairs that act on each other, on the sheets that they give.
TEST_F(TwoupProgram, OptionsShapeTheListing) {
  // The lengths lie around the ends of a line. A line holds 80 columns, so x77 leaves three for
  // the tab after it and x80 leaves none. With line numbers, 7 columns go to the number and its
  // space, and x73 is what still fits.
  const std::string x77(77, 'x');
  const std::string x80(80, 'x');
  const std::string x73(73, 'x');
  write_file(docs() + "/f.txt", "one\ntwo\n\tt\n" + x77 + "\ty\n" + x80 + "\tz");
  const std::string f = docs() + "/f.txt";
  // A sheet with its left page placed elsewhere.
  auto on_paper = [](std::string sheet, const std::string& left_page) {
    // Works because sheet() begins with exactly this command, so replacing that many bytes from
    // the start swaps the margins and leaves the rest. A4 moves the left page by 6 columns and
    // legal by 25; both keep its width.
    return sheet.replace(0, std::string_view("\x1b&a0r85m5L\r").size(), left_page);
  };
  // As printed without an option.
  const std::string plain =
      "one\r\ntwo\r\n     t\r\n" + x77 + "   \r\n---->y\r\n" + x80 + "\r\n---->     z";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string sheets;
    // Cases without a paper or duplex option rely on this default. The paper cases spell out the
    // whole setup, since the page size goes into the middle of it, after the reset.
    std::string setup = std::string(kJobSetup);
  };
  // Tab stops are counted along the printed line, with the five columns of the "---->" marker
  // included. After x80 the tab starts at column 5 of the continuation line, so stops of 8 give 3
  // spaces and stops of 3 give 1. With stops of 80 it gives 75 spaces, which fills the line and
  // sends the z to yet another one. With line numbers the count starts after the number: marker
  // and four x's make 9, and the next stop of 5 is at 10, one space on.
  const Case cases[] = {
      {"no option", {"f.txt"}, sheet(f, plain)},
      {"--title=NAME", {"--title=Listing", "f.txt"}, sheet("Listing", plain)},
      {"--title NAME, after the name", {"f.txt", "--title", "-x"}, sheet("-x", plain)},
      {"--tab-size=8",
       {"--tab-size=8", "f.txt"},
       sheet(f, "one\r\ntwo\r\n        t\r\n" + x77 + "   \r\n---->y\r\n" + x80 + "\r\n---->   z")},
      // A stop past the line's end: the tab fills the line.
      {"--tab-size 3",
       {"--tab-size", "3", "f.txt"},
       sheet(f, "one\r\ntwo\r\n   t\r\n" + x77 + " y\r\n" + x80 + "\r\n----> z")},
      {"--tab-size=1",
       {"--tab-size=1", "f.txt"},
       sheet(f, "one\r\ntwo\r\n t\r\n" + x77 + " y\r\n" + x80 + "\r\n----> z")},
      {"--tab-size=80",
       {"--tab-size=80", "f.txt"},
       sheet(f, "one\r\ntwo\r\n" + std::string(80, ' ') + "\r\n---->t\r\n" + x77 +
                    "   \r\n---->y\r\n" + x80 + "\r\n---->" + std::string(75, ' ') + "\r\n---->z")},
      {"--paper=letter: its page size, the layout as it is",
       {"--paper=letter", "f.txt"},
       sheet(f, plain),
       "\x1b"
       "E\x1b&l2A\x1b&l1O\x1b(s17H\x1b&l5.14C\x1b&l7E\x1b&l70F"},
      {"--paper=a4: moved right, and a top margin of 5 lines",
       {"--paper=a4", "f.txt"},
       on_paper(sheet(f, plain), "\x1b&a0r91m11L\r"),
       "\x1b"
       "E\x1b&l26A\x1b&l1O\x1b(s17H\x1b&l5.14C\x1b&l5E\x1b&l70F"},
      {"--paper legal",
       {"--paper", "legal", "f.txt"},
       on_paper(sheet(f, plain), "\x1b&a0r110m30L\r"),
       "\x1b"
       "E\x1b&l3A\x1b&l1O\x1b(s17H\x1b&l5.14C\x1b&l7E\x1b&l70F"},
      {"--paper=a4 with --duplex=short",
       {"--duplex=short", "--paper=a4", "f.txt"},
       on_paper(sheet(f, plain), "\x1b&a0r91m11L\r"),
       "\x1b"
       "E\x1b&l2S\x1b&l26A\x1b&l1O\x1b(s17H\x1b&l5.14C\x1b&l5E\x1b&l70F"},
      // 73 columns of text; tabs count from the text's first column, continuations unnumbered.
      {"--line-numbers",
       {"--line-numbers", "f.txt"},
       sheet(f, "     1 one\r\n     2 two\r\n     3      t\r\n     4 " + x73 +
                    "\r\n       ---->xxxx y\r\n     5 " + x73 + "\r\n       ---->xxxxxxx   z")},
      {"--line-numbers with --tab-size=8",
       {"--line-numbers", "--tab-size=8", "f.txt"},
       sheet(f, "     1 one\r\n     2 two\r\n     3         t\r\n     4 " + x73 +
                    "\r\n       ---->xxxx       y\r\n     5 " + x73 +
                    "\r\n       ---->xxxxxxx    z")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(printer_);
    auto result = run(c.arguments);
    EXPECT_EQ(result.exit_code, 0);
    // The announcement keeps the file's real name even where --title replaces it in the page
    // header.
    EXPECT_EQ(result.out, "Now printing " + f + "\n");
    EXPECT_EQ(printed(), c.setup + c.sheets + std::string(kClosingReset));
  }
  // Standard input, whose name is otherwise "standard input".
  std::filesystem::remove(printer_);
  auto result = run_with({"--title=make", "-"}, {.input_bytes = "ok"});
  EXPECT_EQ(printed(), job(sheet("make", "ok")));
}

// The form feeds in the files end their pages, so the page numbers in the cases can be read off
// the text: p3 is page 3 of p.txt.
TEST_F(TwoupProgram, ChosenPagesFillTheSheetsTwoAtATimeWithTheirOwnNumbers) {
  write_file(docs() + "/p.txt", "p1\fp2\fp3\fp4\fp5");
  write_file(docs() + "/q.txt", "q1\fq2");
  const std::string p = docs() + "/p.txt";
  const std::string q = docs() + "/q.txt";
  struct Case {
    std::vector<std::string> arguments;
    std::string sheets;
  };
  // Chosen pages are placed by their order among the chosen, not by their number: with 1,3,5 page
  // 3 lands on the right half beside page 1, and 5 opens the next sheet on the left. A second file
  // still starts its own sheet. A range beyond the last page, such as 9 of 5, prints nothing and
  // is no failure.
  const Case cases[] = {
      {{"--pages=3", "p.txt"}, page(p, 3, "p3", true) + "\f"},
      {{"--pages=2-3", "p.txt"}, page(p, 2, "p2", true) + page(p, 3, "p3", false) + "\f"},
      {{"--pages=4-", "p.txt"}, page(p, 4, "p4", true) + page(p, 5, "p5", false) + "\f"},
      {{"--pages=-2", "p.txt"}, page(p, 1, "p1", true) + page(p, 2, "p2", false) + "\f"},
      {{"--pages=1,3,5", "p.txt"},
       page(p, 1, "p1", true) + page(p, 3, "p3", false) + "\f" + page(p, 5, "p5", true) + "\f"},
      {{"--pages", "9", "p.txt"}, ""},
      {{"--pages=2", "p.txt", "q.txt"},
       page(p, 2, "p2", true) + "\f" + page(q, 2, "q2", true) + "\f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    std::filesystem::remove(printer_);
    auto result = run(c.arguments);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(printed(), job(c.sheets));
  }
}

TEST_F(TwoupProgram, DuplexSendsItsCommandAndStartsEachFileOnNewPaper) {
  write_file(docs() + "/p.txt", "p1\fp2\fp3\fp4\fp5");
  write_file(docs() + "/q.txt", "q1\fq2");
  const std::string p = docs() + "/p.txt";
  const std::string q = docs() + "/q.txt";
  // The PCL command that moves on to the front side of the next piece of paper. It is expected
  // between two files only when the first one ended on a front side.
  const std::string front = "\x1b&a1G";
  const std::string q_sheet = page(q, 1, "q1", true) + page(q, 2, "q2", false) + "\f";
  struct Case {
    std::vector<std::string> arguments;
    std::string duplex;
    std::string sheets;
  };
  // Each sheet of two pages is one side of the paper. Five pages make three sides, an odd number,
  // so the front command comes before q.txt; four pages make two sides and need none. In the third
  // case p.txt also ends on a front, but q.txt has no page 5, so nothing follows and no command is
  // sent.
  const Case cases[] = {
      // Three sides: the next file skips the back of the second piece of paper.
      {{"--duplex", "p.txt", "q.txt"},
       "\x1b&l1S",
       page(p, 1, "p1", true) + page(p, 2, "p2", false) + "\f" + page(p, 3, "p3", true) +
           page(p, 4, "p4", false) + "\f" + page(p, 5, "p5", true) + "\f" + front + q_sheet},
      // The pages chosen decide the sides: two, and the next file follows on new paper.
      {{"--duplex=long", "--pages=1-4", "p.txt", "q.txt"},
       "\x1b&l1S",
       page(p, 1, "p1", true) + page(p, 2, "p2", false) + "\f" + page(p, 3, "p3", true) +
           page(p, 4, "p4", false) + "\f" + q_sheet},
      {{"--duplex=short", "--pages=5", "p.txt", "q.txt"},
       "\x1b&l2S",
       page(p, 5, "p5", true) + "\f"},
      {{"--duplex=short", "q.txt", "q.txt"}, "\x1b&l2S", q_sheet + front + q_sheet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    std::filesystem::remove(printer_);
    auto result = run(c.arguments);
    EXPECT_EQ(result.exit_code, 0);
    // The duplex command goes right behind the reset, the first two bytes of kJobSetup, because a
    // reset would undo a setting sent before it. The reset is written as two literals since a hex
    // escape takes in all hex digits that follow, and E is one.
    EXPECT_EQ(printed(),
              "\x1b"
              "E" +
                  c.duplex + std::string(kJobSetup.substr(2)) + c.sheets +
                  std::string(kClosingReset));
  }
}

// Here the encoding is given as an option. A symbol set that is needed is selected before the
// sheet starts and the font restored after it, whereas UTF-8 found by default selects its set
// inside the text, at the first character that needs it.
TEST_F(TwoupProgram, EncodingsPrintEachFileInTheSymbolSetThatHasItsCharacters) {
  const std::string f = docs() + "/f.txt";
  const std::string pc8 = "\x1b(10U";
  const std::string windows_1252 = "\x1b(19U";
  struct Case {
    const char* name;
    std::string option;
    std::string file;
    std::string text;      // as printed
    std::string selected;  // the symbol set's command, when one is
  };
  // The set follows SymbolSetChoice: the fewest missing characters win, and the earlier set wins a
  // tie. The not-equal sign with an e acute is short of one character in PC-8, in Windows 1252 and
  // in ISO 8859-1 alike, so PC-8 is taken. With the O stroke and the euro sign beside it, Windows
  // 1252 lacks only the not-equal sign and wins.
  const Case cases[] = {
      {"auto: Latin-1 is no UTF-8, its bytes", "--encoding=auto", "Caf\xe9", "Caf\xe9", ""},
      {"latin-1 in PC-8, which has its characters", "--encoding=latin-1",
       "Caf\xe9 cr\xe8me br\xfbl\xe9"
       "e",
       "Caf\x82 cr\x8ame br\x96l\x82"
       "e",
       pc8},
      {"latin-1 that PC-8 lacks, in Windows 1252", "--encoding=latin-1", "\xd8re \xe9",
       "\xd8re \xe9", windows_1252},
      {"latin-1 control codes are question marks", "--encoding=latin-1",
       "a\x85"
       "b",
       "a?b", pc8},
      {"utf-8 that PC-8 lacks, in Windows 1252", "--encoding=utf-8",
       "\xc3\x98 \xe2\x82\xac \xe2\x89\xa0", "\xd8 \x80 ?", windows_1252},
      {"utf-8 that no set has: the best cover, PC-8 first", "--encoding=utf-8",
       "\xe2\x89\xa0 \xc3\xa9", "? \x82", pc8},
      {"utf-8 that is not: question marks", "--encoding=utf-8", "ok\xff", "ok?", pc8},
      {"utf-8 of ASCII alone: its bytes", "--encoding=utf-8", "ok", "ok", ""},
      {"pc-8: the bytes, in PC-8", "--encoding=pc-8", "caf\x82 \xb3", "caf\x82 \xb3", pc8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(printer_);
    write_file(f, c.file);
    auto result = run({c.option, "f.txt"});
    EXPECT_EQ(result.exit_code, 0);
    // Where no set was selected, the printer still has its default font, and no restoring command
    // may appear.
    const std::string restore = c.selected.empty() ? "" : std::string(kRestoreFont);
    EXPECT_EQ(printed(), job(c.selected + sheet(f, c.text) + restore));
  }
}

// For a printer that takes Unicode text: each character as its UTF-8, Unicode and UTF-8 text
// parsing selected before the file and one byte a character and the default font after it.
TEST_F(TwoupProgram, UnicodeSendsTheCharactersAsUtf8WithUnicodeSelected) {
  const std::string f = docs() + "/f.txt";
  const std::string unicode = "\x1b(18N\x1b&t83P";
  const std::string one_byte_text = "\x1b&t0P";
  struct Case {
    const char* name;
    std::string file;
    std::string text;  // as printed
  };
  // The last two bytes of the second case begin a character of three bytes that never ends;
  // together they give one question mark, not two. ASCII alone still gets the Unicode commands
  // here, while --encoding=utf-8 sends such a text without any.
  const Case cases[] = {
      {"Greek, Cyrillic and Chinese beyond every 8-bit set",
       "\xce\x9a\xce\xb1\xce\xbb\xce\xb7 \xd0\x9c\xd0\xb8\xd1\x80 \xe4\xb8\xad\xe6\x96\x87 "
       "\xf0\x9f\x98\x80",
       "\xce\x9a\xce\xb1\xce\xbb\xce\xb7 \xd0\x9c\xd0\xb8\xd1\x80 \xe4\xb8\xad\xe6\x96\x87 "
       "\xf0\x9f\x98\x80"},
      {"bytes that are no UTF-8 and C1 controls: question marks", "ok\xff \xc2\x85 \xe2\x82",
       "ok? ? ?"},
      {"ASCII alone", "ok", "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(printer_);
    write_file(f, c.file);
    auto result = run({"--encoding=unicode", "f.txt"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(printed(),
              job(unicode + sheet(f, c.text) + one_byte_text + std::string(kRestoreFont)));
  }

  // A title beyond ASCII fills its columns a character a column.
  std::filesystem::remove(printer_);
  write_file(f, "ok");
  auto result = run({"--encoding=unicode", "--title=\xd0\x9c\xd0\xb8\xd1\x80", "f.txt"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // Written out by hand because sheet() pads by bytes. The title has 3 characters in 6 bytes, so
  // it needs 37 spaces to fill its 40 columns, where sheet() would add 34.
  const std::string header = "\x1b&a0r85m5L\rFile: \xd0\x9c\xd0\xb8\xd1\x80" +
                             std::string(37, ' ') + "06/15/1987   09:25  --  Page: 001\r\n\r\nok\f";
  EXPECT_EQ(printed(), job(unicode + header + one_byte_text + std::string(kRestoreFont)));
}

// The title and the text reach the printer in one symbol set but are converted apart: the title
// arrives as UTF-8, the text in the encoding of the option.
TEST_F(TwoupProgram, AUtfEightTitleShowsInTheSymbolSetOfTheText) {
  write_file(docs() + "/latin1.txt", "caf\xe9");
  struct Case {
    const char* name;
    std::string option;
    std::string title;     // as printed
    std::string text;      // as printed
    std::string selected;  // the symbol set's command, when one is
  };
  // The e acute of the title is C5h in Roman-8 and 82h in PC-8. The E9h of the file is sent
  // unchanged in the first and third cases, where its bytes are passed through, and becomes 82h
  // only when it is read as Latin-1.
  const Case cases[] = {
      {"text sent as its bytes prints in Roman-8, the printer's default", "--encoding=auto",
       "Caf\xc5", "caf\xe9", ""},
      {"latin-1 text in PC-8", "--encoding=latin-1", "Caf\x82", "caf\x82", "\x1b(10U"},
      {"DOS text in PC-8", "--encoding=pc-8", "Caf\x82", "caf\xe9", "\x1b(10U"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(printer_);
    auto result = run({c.option, "--title=Caf\xc3\xa9", "latin1.txt"});
    EXPECT_EQ(result.exit_code, 0);
    const std::string restore = c.selected.empty() ? "" : std::string(kRestoreFont);
    EXPECT_EQ(printed(), job(c.selected + sheet(c.title, c.text) + restore));
  }
}

TEST_F(TwoupProgram, WordsBeginningWithADashAreNamesWhereFilesHaveThemOrAfterTwoDashes) {
  // Each file holds its own name, so the text on the sheet tells which file was really read.
  for (const char* name : {"-n", "-x1.txt", "--help"}) write_file(docs() + "/" + name, name);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string out;
    std::string sheets;
    int exit_code = kExitSuccess;
  };
  const std::string n = docs() + "/-n";
  // The same "-n" is refused as an unknown option in the test of wrong values, where no file has
  // that name. After "--" the word "--help" is a file and "-none" merely a name without a match,
  // which sets the status but does not stop the run.
  const Case cases[] = {
      {"a file's name", {"-n"}, "Now printing " + n + "\n", sheet(n, "-n")},
      {"a pattern that matches",
       {"-x*"},
       "Now printing " + docs() + "/-x1.txt\n",
       sheet(docs() + "/-x1.txt", "-x1.txt")},
      {"after --, a name whatever it is",
       {"--", "--help", "-none"},
       "Now printing " + docs() + "/--help\nNo match found for -none\n",
       sheet(docs() + "/--help", "--help"),
       kExitNotAllPrinted},
      {"- is still standard input after --",
       {"--", "-"},
       "Now printing standard input\n",
       sheet("standard input", "in")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(printer_);
    auto result = run_with(c.arguments, {.input_bytes = "in"});
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(printed(), job(c.sheets));
  }
}

TEST_F(TwoupProgram, StandardInputIsListedForADashOrWhenNoArgumentIsGiven) {
  write_file(docs() + "/a.txt", "ay\n");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    testing::Launch::Input input;
    std::string out;
    std::string sheets;
    // What the printer file holds before the run. It must still stand before the new job
    // afterwards, which also shows that the program appends.
    std::string printer_before = "";
  };
  const std::string from_input = sheet("standard input", "one\r\ntwo\r\n");
  // In the closed case descriptor 0 is free when the program starts, and a newly opened file gets
  // the lowest free number. If the printer file got it, the program would read "an earlier job" as
  // its standard input; the expected sheet has a header and no text.
  const Case cases[] = {
      {"no argument, a file",
       {},
       testing::Launch::Input::file,
       "Now printing standard input\n",
       from_input},
      {"no argument, a pipe",
       {},
       testing::Launch::Input::pipe,
       "Now printing standard input\n",
       from_input},
      {"a dash among names",
       {"a.txt", "-"},
       testing::Launch::Input::pipe,
       "Now printing " + docs() + "/a.txt\nNow printing standard input\n",
       sheet(docs() + "/a.txt", "ay\r\n") + from_input},
      // The printer file, opened first, must not stand in for it.
      {"closed: nothing to read",
       {},
       testing::Launch::Input::closed,
       "Now printing standard input\n",
       sheet("standard input", ""),
       "an earlier job"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(printer_);
    if (!c.printer_before.empty()) write_file(printer_, c.printer_before);
    // The input mixes both kinds of line end on purpose. Each of them is expected as CR LF on
    // paper.
    auto result = run_with(c.arguments, {.input = c.input, .input_bytes = "one\r\ntwo\n"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(printed(), c.printer_before + job(c.sheets));
  }
}

// Telling UTF-8 takes a look through the text before it is printed, and a pipe cannot be rewound;
// this covers the way through a temporary copy. The not-equal sign, which PC-8 lacks, becomes a
// question mark.
TEST_F(TwoupProgram, UtfEightFromAPipeIsPrintedInPc8) {
  auto result = run_with(
      {"-"}, {.input = testing::Launch::Input::pipe, .input_bytes = "caf\xc3\xa9 \xe2\x89\xa0\n"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(printed(),
            job(sheet("standard input", "caf\x1b(10U\x82 ?\r\n") + std::string(kRestoreFont)));
}

TEST_F(TwoupProgram, AnyNumberOfArgumentsIsTaken) {
  std::vector<std::string> names;
  std::string out;
  std::string sheets;
  // Starting at 100 gives names of equal length from f100 to f139. Each of them has one short page
  // and starts its own sheet, hence 40 pages on 40 sheets.
  for (int i = 0; i < 40; ++i) {
    names.push_back("f" + std::to_string(100 + i));
    write_file(docs() + "/" + names.back(), names.back());
    out += "Now printing " + docs() + "/" + names.back() + "\n";
    sheets += sheet(docs() + "/" + names.back(), names.back());
  }
  auto result = run(names);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, out);
  EXPECT_EQ(printed(), job(sheets));
  EXPECT_EQ(result.err, "twoup: 40 pages on 40 sheets\n");
}

TEST_F(TwoupProgram, ANameThatAFileHasIsThatFileBeforeItIsAPattern) {
  // ab.txt and rep1.txt are decoys: taken as patterns, a\b.txt would match the first and
  // rep[1].txt the second.
  for (const char* name : {"a\\b.txt", "ab.txt", "rep[1].txt", "rep1.txt", "star*"}) {
    write_file(docs() + "/" + name, name);
  }
  // rep[12].txt is the one argument that no file is called, so only it is tried as a pattern, and
  // it finds rep1.txt.
  auto result = run({"a\\b.txt", "rep[1].txt", "rep[12].txt", "star*"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "Now printing " + docs() + "/a\\b.txt\nNow printing " + docs() +
                            "/rep[1].txt\nNow printing " + docs() + "/rep1.txt\nNow printing " +
                            docs() + "/star*\n");
  EXPECT_EQ(
      printed(),
      job(sheet(docs() + "/a\\b.txt", "a\\b.txt") + sheet(docs() + "/rep[1].txt", "rep[1].txt") +
          sheet(docs() + "/rep1.txt", "rep1.txt") + sheet(docs() + "/star*", "star*")));
}

// Sent as it is, the ESC E in this name would reset the printer in the middle of a header, and the
// line feed would break the announcement in two. Each control byte becomes one question mark, in
// the header, in the announcement and in the message for a name without a match.
TEST_F(TwoupProgram, ControlCharactersInNamesShowAsQuestionMarks) {
  const std::string name =
      "bad\x1b"
      "E\nname\x7f";
  write_file(docs() + "/" + name, "x");
  auto result = run({"bad*", "no\x1b[2Jsuch"});
  EXPECT_EQ(result.exit_code, kExitNotAllPrinted);
  EXPECT_EQ(result.out, "Now printing " + docs() + "/bad?E?name?\nNo match found for no?[2Jsuch\n");
  EXPECT_EQ(printed(), job(sheet(docs() + "/bad?E?name?", "x")));
}

TEST_F(TwoupProgram, LongNamesAreShortenedFromTheLeftToFitTheHeader) {
  // The header line is at most 79 columns: "File: " 6, the name 40, the rest 33.
  std::string deep = docs();
  while (deep.size() < 60) deep += "/sub";
  std::filesystem::create_directories(deep);
  write_file(deep + "/long-name.txt", "x");
  // The argument is given relative to docs. The length that counts for the header is that of the
  // full path the program makes of it, which is over 60 bytes.
  auto result = run({deep.substr(docs().size() + 1) + "/long-name.txt"});
  EXPECT_EQ(result.exit_code, 0);
  const std::string full = deep + "/long-name.txt";
  EXPECT_EQ(result.out, "Now printing " + full + "\n");  // the terminal shows it whole
  // Three dots and the last 36 bytes make 39 columns of the 40, so sheet() still puts one space
  // before the date.
  EXPECT_EQ(printed(), job(sheet("..." + full.substr(full.size() - 36), "x")));
}

TEST_F(TwoupProgram, UtfEightTextIsPrintedACharacterAColumnInPc8) {
  // Eighty characters in 160 bytes. They fill exactly one line if columns are counted by
  // character; counted by bytes, a continuation marker would appear.
  const std::string accented80 = [] {
    std::string text;
    for (int i = 0; i < 80; ++i) text += "\xc3\xa9";  // e acute, 82h in PC-8
    return text;
  }();
  write_file(docs() + "/utf8.txt", accented80 + "\n\xe2\x80\x9cq\xe2\x80\x9d \xe2\x89\xa0\n");
  write_file(docs() + "/pc8.txt", "caf\x82\n");  // DOS text: no UTF-8
  auto result = run({"utf8.txt", "pc8.txt"});
  EXPECT_EQ(result.exit_code, 0);
  // The set is selected once, at the first character beyond ASCII, and holds for the lines that
  // follow. The curly quotes print as PC-8's plain look-alikes. The font is restored before
  // pc8.txt, whose 82h is no UTF-8 and is sent as it is, without a command.
  EXPECT_EQ(printed(), job(sheet(docs() + "/utf8.txt",
                                 "\x1b(10U" + std::string(80, '\x82') + "\r\n\"q\" ?\r\n") +
                           std::string(kRestoreFont) + sheet(docs() + "/pc8.txt", "caf\x82\r\n")));
}

// Only Windows 1252 holds all of this text: PC-8 has no O stroke, and ISO 8859-1 has neither the
// euro sign nor curly quotes. They print as 80h, D8h, 93h and 94h.
TEST_F(TwoupProgram, ByDefaultUtfEightPrintsInTheSetThatHasItsCharacters) {
  write_file(docs() + "/euro.txt",
             "Price: 5 \xe2\x82\xac, \xc3\x98re, \xe2\x80\x9cnet\xe2\x80\x9d\n");
  auto result = run({"euro.txt"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(printed(),
            job(sheet(docs() + "/euro.txt", "Price: 5 \x1b(19U\x80, \xd8re, \x93net\x94\r\n") +
                std::string(kRestoreFont)));
}

TEST_F(TwoupProgram, OnlyTheFilesEndOrAControlZEndsItsListingAndLeftOutBytesAreCounted) {
  struct Case {
    const char* name;
    std::string file;
    std::string text;         // as printed on the sheet
    std::string notice = "";  // on standard error, before the summary
  };
  const std::string stopped = "twoup: " + docs() + "/f.txt: the listing stopped at the 1Ah byte ";
  // FFh is tried because as a signed char it is -1, the usual value of EOF, and could be mistaken
  // for the end of the file. In the fourth case the 1Ah is the fifth byte, at offset 4, and 11
  // bytes follow it: a line end, "lost", another 1Ah and "more". A 1Ah with nothing behind it
  // loses nothing and gives no notice.
  const Case cases[] = {
      {"byte FF is printed as it is", "Ha\xffy\nline 2\n", "Ha\xffy\r\nline 2\r\n"},
      {"byte FF on a full line goes on a continuation line", std::string(80, 'x') + "\xff",
       std::string(80, 'x') + "\r\n---->\xff"},
      {"a final 1Ah ends the text without a word", "a\r\nb\x1a", "a\r\nb"},
      {"bytes after a 1Ah are left out, and counted", "a\r\nb\x1a\r\nlost\x1amore", "a\r\nb",
       stopped + "at offset 4, with 11 bytes after it\n"},
      {"a 1Ah first, and one byte after it", "\x1a\n", "",
       stopped + "at offset 0, with 1 byte after it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(printer_);
    write_file(docs() + "/f.txt", c.file);
    auto result = run({"f.txt"});
    // Stopping at a 1Ah is the normal end of a text, so the status stays 0 even when bytes were
    // left out; only the notice tells of them.
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(printed(), job(sheet(docs() + "/f.txt", c.text)));
    EXPECT_EQ(result.err, c.notice + "twoup: 1 page on 1 sheet\n");
  }
  // Standard input alike, copied from a pipe.
  std::filesystem::remove(printer_);
  auto piped = run_with({}, {.input = testing::Launch::Input::pipe, .input_bytes = "ok\x1a..."});
  EXPECT_EQ(piped.exit_code, 0);
  EXPECT_EQ(printed(), job(sheet("standard input", "ok")));
  EXPECT_EQ(piped.err,
            "twoup: standard input: the listing stopped at the 1Ah byte at offset 2, with 3 bytes "
            "after it\ntwoup: 1 page on 1 sheet\n");
}

TEST_F(TwoupProgram, AJobEndsWithASummaryAndShowsProgressOnlyOnATerminal) {
  // One line of 4,194,304 characters. The first 80 take one printed line and the rest 55,923 lines
  // of up to 75, together 55,924; at 66 lines a page that is 848 pages, two to a sheet.
  write_file(docs() + "/a.txt", std::string(4 << 20, 'x'));
  // A printer that takes nothing for a while makes the job run for more than a moment.
  const std::string slow = "|sleep 1.2; cat > '" + printer_ + "'";
  auto on_terminal = run({"a.txt"}, slow, {.error = testing::Launch::Error::terminal});
  EXPECT_EQ(on_terminal.exit_code, 0);
  const std::string summary = "twoup: 848 pages on 424 sheets";
  // Drawn in place, then blanked before the summary; the terminal turns LF into CR LF.
  EXPECT_NE(on_terminal.err.find("\rtwoup: 0 files and "), std::string::npos) << on_terminal.err;
  EXPECT_NE(on_terminal.err.find(" pages done, "), std::string::npos) << on_terminal.err;
  const std::string ending = "\r" + summary + "\r\n";
  // Guards the two checks below, which count back from the end of the output and would go out of
  // range on a shorter one.
  ASSERT_GT(on_terminal.err.size(), ending.size());
  EXPECT_EQ(on_terminal.err.substr(on_terminal.err.size() - ending.size()), ending);
  // The space just before the last carriage return belongs to the blanks written over the progress
  // line, so that no rest of it shows behind a shorter summary.
  EXPECT_EQ(on_terminal.err[on_terminal.err.size() - ending.size() - 1], ' ');

  auto in_a_file = run({"a.txt"}, slow);
  EXPECT_EQ(in_a_file.exit_code, 0);
  // Compared whole, so that not even one progress line may slip into a file.
  EXPECT_EQ(in_a_file.err, summary + "\n");
}

TEST_F(TwoupProgram, AnInterruptedJobEjectsItsSheetAndResetsThePrinter) {
  write_file(docs() + "/a.txt", std::string(4 << 20, 'x'));
  write_file(docs() + "/b.txt", "b");
  // The printer takes nothing for a while, so the signal comes in the middle of the job.
  const std::string slow = "|sleep 1; cat > '" + printer_ + "'";
  // The signal comes after 300 ms, while the command that stands for the printer still sleeps for
  // its full second.
  auto result = run({"a.txt", "b.txt"}, slow, {.interrupt_after = std::chrono::milliseconds(300)});
  // The program has to end by the signal itself and not by an ordinary exit, so that its caller
  // can see that it was interrupted.
  EXPECT_EQ(result.signal, SIGINT);
  EXPECT_EQ(result.out, "Now printing " + docs() + "/a.txt\n");
  const std::string printed_job = printed();
  ASSERT_GT(printed_job.size(), kJobSetup.size());
  EXPECT_EQ(printed_job.substr(0, kJobSetup.size()), kJobSetup);
  EXPECT_LT(printed_job.size(), 4u << 20);  // far from the whole of a.txt
  // Whole sheets, the last one ejected, and the closing reset.
  EXPECT_EQ(printed_job.substr(printed_job.size() - 4), "\f" + std::string(kClosingReset));
  // Each sheet ends in one form feed and each page header holds "Page: " once, while the text is
  // all x's and adds neither. The two counts therefore tell what was really printed, and the
  // summary must agree with them, not with what was formatted.
  const auto sheets = std::count(printed_job.begin(), printed_job.end(), '\f');
  std::size_t pages = 0;
  for (auto at = printed_job.find("Page: "); at != std::string::npos;
       at = printed_job.find("Page: ", at + 1)) {
    ++pages;
  }
  EXPECT_EQ(result.err, "twoup: " + std::to_string(pages) + " pages on " + std::to_string(sheets) +
                            " sheets\n");
}

// Reads a named pipe about as fast as a slow printer, until it is told to hurry; then to its end.
class SlowPipeReader {
 public:
  explicit SlowPipeReader(const std::string& path) : path_(path) {
    // Running before the constructor returns, so that a test's fork never finds it half started.
    std::atomic<bool> running{false};
    // The thread gets its own copy of the path, since it goes on after the constructor's argument
    // may be gone.
    thread_ = std::thread([this, path, &running] {
      running = true;
      running.notify_one();
      read_all(path);
    });
    running.wait(false);
  }
  // Destroying a std::thread that has not been joined ends the process, so this goes through
  // received() also when a failed assertion leaves the test early.
  ~SlowPipeReader() { received(); }
  SlowPipeReader(const SlowPipeReader&) = delete;
  SlowPipeReader& operator=(const SlowPipeReader&) = delete;

  // May be called while the thread is reading. The bytes themselves may not be looked at until
  // received() has joined it.
  std::size_t taken() const { return taken_; }
  // Waits until the last writer has closed the pipe, so call it only when the program is finished
  // or sure to end. The hurry flag comes first, or the join would last as long as the slow reading
  // of all that is left.
  std::string received() {
    hurry_ = true;
    // A reader still waiting for a writer that never came is let go.
    int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // The brief opening and closing is enough: a reader blocked in open() wakes up, reads the end
    // of the file and leaves. If there is no reader any more, the non-blocking open fails at once
    // instead of waiting for one.
    if (writer >= 0) ::close(writer);
    if (thread_.joinable()) thread_.join();
    // Read only after the join. The thread appends to this string without a lock, and the join is
    // what makes its last bytes visible here.
    return received_;
  }

 private:
  void read_all(const std::string& path) {
    // Opening a named pipe for reading blocks until a writer opens it too, which is why this runs
    // in a thread of its own.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char chunk[65536];
    for (;;) {
      // Read once for each round, so that the size of the read and the pause after it go together
      // even if the flag changes in between.
      const bool slow = !hurry_;
      // 4096 bytes and then a pause of 50 ms come to about 80 KB a second. Once hurried, it takes
      // up to 64 KB at a time without a pause.
      ssize_t got = ::read(fd, chunk, slow ? 4096 : sizeof chunk);
      // Zero is the end, when the last writer has closed; a negative result, also from a pipe that
      // could not be opened, ends the loop as well.
      if (got <= 0) break;
      received_.append(chunk, static_cast<std::size_t>(got));
      // Set after the append, and atomic, so the test can watch how far the reading has come
      // without touching the string.
      taken_ = received_.size();
      if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::close(fd);
  }

  // Kept for received(), which opens the pipe a second time to wake a waiting reader.
  std::string path_;
  std::atomic<bool> hurry_{false};
  std::atomic<std::size_t> taken_{0};
  // Belongs to the thread until it is joined.
  std::string received_;
  std::thread thread_;
};

// Ctrl+C or a hang-up in the middle of a listing ends the run by the signal, and the job's line
// on standard error still comes, however long the printer takes to close: one that reads slowly,
// a command that goes on reading, one that takes nothing more.
TEST_F(TwoupProgram, ASignalDuringAListingStillGivesTheClosingLineWhateverThePrinter) {
  // At least 24 MiB, so that the listing is nowhere near its end when the signal arrives.
  std::string text;
  while (text.size() < (24u << 20)) text += "a line of a listing longer than any printer holds\n";
  write_file(docs() + "/long.txt", text);
  using Behaviour = platform::testing::LoopbackPrinter::Behaviour;
  enum class Printer { file, named_pipe, command, network, stalled_network, pdf };
  struct Case {
    const char* name;
    Printer printer;
    bool slow;          // too slow to be sent what was queued: that is dropped, and said
    bool gets_job_end;  // the page end and the reset reach it, whatever the load
  };
  // Where slow is set, the closing line must also say that output was dropped. For the PDF neither
  // flag is set: nothing of what was received is compared, only the messages.
  const Case cases[] = {
      {"a file", Printer::file, false, true},
      {"a named pipe read slowly", Printer::named_pipe, true, true},
      {"a command that writes to a slow reader", Printer::command, true, false},
      {"a network printer that reads slowly", Printer::network, true, false},
      {"a network printer that takes nothing more", Printer::stalled_network, true, false},
      {"a PDF", Printer::pdf, false, false},
  };
  const std::string dropped =
      " formatted; a signal ended the job, and what the printer had not taken was dropped";
  for (const Case& c : cases) {
    for (int number : {SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(c.name) + ", signal " + std::to_string(number));
      std::filesystem::remove(printer_);
      const std::string pipe = dir_.file("pipe");
      // Each case runs twice, once for each signal, and mkfifo fails if the name is already taken.
      std::filesystem::remove(pipe);
      std::optional<platform::testing::LoopbackPrinter> network;
      std::optional<SlowPipeReader> reader;
      std::string lpt1 = printer_;
      switch (c.printer) {
        case Printer::file:
          break;
        case Printer::named_pipe:
        case Printer::command:
          ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
          // The reader is started before the program, because opening a named pipe for writing may
          // wait for a reader.
          reader.emplace(pipe);
          // With the command, the program writes to cat and cat to the slow pipe. The printer thus
          // goes on reading in a process of its own after the program has been told to stop.
          lpt1 = c.printer == Printer::command ? "|cat > '" + pipe + "'" : pipe;
          break;
        case Printer::network:
        case Printer::stalled_network:
          network.emplace(c.printer == Printer::network ? Behaviour::reads_slowly
                                                        : Behaviour::never_reads);
          lpt1 = network->uri();
          break;
        case Printer::pdf:
          lpt1 = "pdf:" + dir_.file("listing.pdf");
          break;
      }
      // Started without waiting for its end, since the test has to watch it and pick the moment of
      // the signal. Temporary files are sent to the scratch directory.
      platform::testing::StartedProgram run(
          TWOUP_PROGRAM, {"long.txt"}, docs(),
          {std::string(kEpoch), "LPT1=" + lpt1, "TMPDIR=" + dir_.path().string()},
          testing::Launch{});
      // In the middle of the job, with the program's buffers full for a slow printer.
      auto printing = [&] {
        // The announcement shows that the listing has begun. Slow printers must also have taken
        // 32768 bytes, eight slow reads of the pipe, before the signal is sent.
        if (run.out().find("Now printing ") == std::string::npos) return false;
        if (reader) return reader->taken() >= 32768;
        if (network && c.printer == Printer::network) return network->taken() >= 32768;
        return true;
      };
      while (!printing() && !run.ended()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      // This printer never takes anything, so there is no count to wait for; a fixed pause gives
      // the program time to fill what it can.
      if (c.printer == Printer::stalled_network) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
      run.signal(number);
      testing::Run result = run.finish();
      EXPECT_EQ(result.signal, number);
      // The numbers depend on the moment of the signal, so they are matched as a pattern, with
      // singular and plural both allowed. The match covers all of standard error, so any further
      // message fails the test.
      std::string expected =
          "twoup: [0-9]+ pages? on [0-9]+ sheets?" + (c.slow ? dropped : "") + "\n";
      if (c.printer == Printer::pdf) {
        expected +=
            "twoup: printing failed: LPT1 \\(pdf:.*\\): not drawn: the run was interrupted\n";
      }
      EXPECT_TRUE(std::regex_match(result.err, std::regex(expected))) << result.err;

      std::string received;
      if (c.printer == Printer::file) received = printed();
      if (reader) received = reader->received();
      if (network) {
        network->release();
        received = network->received();
      }
      // Nothing queues megabytes on the way to a slow printer, out of reach of the drop.
      if (c.slow) {
        // Less than 1 MiB of at least 24 may come out of a slow printer's end, even after it is
        // read to the last byte.
        EXPECT_LT(received.size(), 1u << 20);
      }
      if (c.gets_job_end) {
        // However little was printed, the last sheet is ejected and the printer is reset, so the
        // next job starts on a new page with default settings.
        EXPECT_TRUE(received.ends_with("\f" + std::string(kClosingReset)))
            << received.substr(received.size() - std::min<std::size_t>(received.size(), 40));
      }
    }
  }
}

// While the print filter is on, bars in the listing may turn into printer commands ("|1|" a
// font, "ls|B|wc" bold): said once on standard error when a user sees it there, and nowhere else.
TEST_F(TwoupProgram, TheFilterBeingOnIsSaidOnceOnATerminal) {
  write_file(docs() + "/a.txt", "ls|B|wc |1|\n");
  // A directory for this test alone. The same environment goes to both programs, so that the
  // listing looks for the filter where ZENKO was started.
  const std::string runtime = dir_.file("runtime");
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  const std::vector<std::string> env = {std::string(kEpoch), "LPT1=" + printer_,
                                        "ZENKO_RUNTIME_DIR=" + runtime};
  const std::string notice = "twoup: the print filter of ZENKO is on";
  // Launches directly because run() has a fixed environment without the runtime directory.
  auto list = [&](testing::Launch::Error error) {
    return testing::launch(TWOUP_PROGRAM, {"a.txt"}, docs(), env, {.error = error});
  };
  auto times_said = [&](const std::string& err) {
    std::size_t count = 0;
    for (auto at = err.find(notice); at != std::string::npos; at = err.find(notice, at + 1)) {
      ++count;
    }
    return count;
  };
  // The run without the filter, taken first: it shows that there is no notice then, and its output
  // is what the filtered runs are compared with.
  const testing::Run plain = list(testing::Launch::Error::terminal);
  ASSERT_EQ(plain.exit_code, 0);
  EXPECT_EQ(times_said(plain.err), 0u);

  // Running ZENKO is a toggle: this run switches the filter on, and the same command further down
  // switches it off again.
  ASSERT_EQ(platform::testing::run_program(ZENKO_PROGRAM, {}, dir_.path(), env).exit_code, 0);
  struct Case {
    const char* name;
    testing::Launch::Error error;
    std::size_t said;
  };
  const Case cases[] = {
      {"a terminal", testing::Launch::Error::terminal, 1},
      {"a file", testing::Launch::Error::file, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::Run filtered = list(c.error);
    EXPECT_EQ(filtered.exit_code, 0);
    // The notice goes to standard error alone; what a script reads from standard output stays the
    // same with the filter on.
    EXPECT_EQ(filtered.out, plain.out);
    EXPECT_EQ(times_said(filtered.err), c.said) << filtered.err;
    if (c.said > 0) {
      EXPECT_NE(filtered.err.find("run ZENKO again to switch it off"), std::string::npos)
          << filtered.err;
    }
  }
  // Switched off again: nothing to say.
  ASSERT_EQ(platform::testing::run_program(ZENKO_PROGRAM, {}, dir_.path(), env).exit_code, 0);
  EXPECT_EQ(times_said(list(testing::Launch::Error::terminal).err), 0u);
  std::filesystem::remove_all(runtime);  // the resident copy ends with its directory
}

TEST_F(TwoupProgram, MessagesThatCannotBeWrittenFailTheRunAfterTheJob) {
  write_file(docs() + "/a.txt", "x");
  // Closed, it must not be the printer file either.
  for (auto output : {testing::Launch::Output::full, testing::Launch::Output::closed}) {
    // With output closed, descriptor 1 is free, and a printer file opened under that number would
    // receive the messages in the middle of the job. The comparison with the plain job at the end
    // of the loop rules that out.
    SCOPED_TRACE(output == testing::Launch::Output::full ? "/dev/full" : "closed");
    std::filesystem::remove(printer_);
    auto result = run_with({"a.txt"}, {.output = output});
    EXPECT_EQ(result.exit_code, 2);
    // The summary comes before the complaint, which shows that the job was finished before the
    // lost messages were held against the run.
    EXPECT_EQ(result.err, "twoup: 1 page on 1 sheet\ntwoup: cannot write to standard output\n");
    EXPECT_EQ(printed(), job(sheet(docs() + "/a.txt", "x")));
  }
}

TEST_F(TwoupProgram, PrintsEveryMatchInSortedOrderOnItsOwnSheet) {
  // Created out of order, so that the sorted result cannot be the order of creation.
  write_file(docs() + "/b.txt", "bee\r\n");
  write_file(docs() + "/a.txt", "ay\n");
  write_file(docs() + "/c.txt", "sea");
  write_file(docs() + "/.hidden.txt", "no");
  // A directory whose name fits the pattern. It is left out like the hidden file, without a
  // message and without spoiling the status, unlike a directory that is named outright.
  std::filesystem::create_directory(docs() + "/d.txt");
  auto result = run({"*.txt"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "Now printing " + docs() + "/a.txt\nNow printing " + docs() +
                            "/b.txt\nNow printing " + docs() + "/c.txt\n");
  EXPECT_EQ(printed(), job(sheet(docs() + "/a.txt", "ay\r\n") +
                           sheet(docs() + "/b.txt", "bee\r\n") + sheet(docs() + "/c.txt", "sea")));
}

TEST_F(TwoupProgram, NamesAreFullNormalisedPathsInTheirOwnCase) {
  write_file(docs() + "/Read.Me", "x");
  // Needed for the arguments that go through sub/.. to find the file.
  std::filesystem::create_directory(docs() + "/sub");
  // No shell takes part, so the quotes are characters of the name, and no such file exists. The
  // one file is reached by two arguments and printed twice: duplicates are kept.
  auto result = run({"./sub/../Read.Me", "'quoted'", "sub/../Re?d.*"});
  EXPECT_EQ(result.exit_code, kExitNotAllPrinted);
  EXPECT_EQ(result.out, "Now printing " + docs() + "/Read.Me\nNo match found for 'quoted'\n" +
                            "Now printing " + docs() + "/Read.Me\n");
  EXPECT_EQ(printed(), job(sheet(docs() + "/Read.Me", "x") + sheet(docs() + "/Read.Me", "x")));
}

TEST_F(TwoupProgram, UnmatchedArgumentsAreReportedAndTheJobStillFramed) {
  write_file(docs() + "/.profile", "hidden but named");
  std::filesystem::create_directory(docs() + "/dir");
  // A pattern passes over hidden files, but .profile is named in full and is printed.
  auto result = run({"*.none", "dir", "missing/*.txt", ".profile"});
  EXPECT_EQ(result.exit_code, kExitNotAllPrinted);
  EXPECT_EQ(result.out,
            "No match found for *.none\nNo match found for dir\nNo match found for missing/*.txt\n"
            "Now printing " +
                docs() + "/.profile\n");
  EXPECT_EQ(printed(), job(sheet(docs() + "/.profile", "hidden but named")));

  std::filesystem::remove(printer_);
  EXPECT_EQ(run({"*.none"}).exit_code, kExitNotAllPrinted);
  // The printer gets the setup and the closing reset even when no argument matched anything.
  EXPECT_EQ(printed(), job(""));
}

TEST_F(TwoupProgram, ArgumentsNotPrintedWholeAreExplainedAndFailTheRunAfterTheOthers) {
  write_file(docs() + "/a.txt", "ay");
  write_file(docs() + "/b.txt", "bee");
  std::filesystem::create_directory(docs() + "/dir");
  // Opening a named pipe without a writer would block, so this case would hang if the program
  // tried to read it before asking what kind of file it is.
  ASSERT_EQ(::mkfifo((docs() + "/fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string out;
    std::string reasons;  // on standard error, before the summary
    std::string sheets;
    std::string summary;
    int exit_code = kExitNotAllPrinted;
  };
  const std::string a = docs() + "/a.txt";
  const std::string b = docs() + "/b.txt";
  // A plain missing name gets its line on standard output only. A reason on standard error is
  // added where the system has more to say: a directory, a path through a file, a named pipe. The
  // file that fails while it is read was already announced, so its sheet, with a header and no
  // text, is printed and counted.
  const Case cases[] = {
      {"all printed",
       {"a.txt"},
       "Now printing " + a + "\n",
       "",
       sheet(a, "ay"),
       "1 page on 1 sheet",
       kExitSuccess},
      {"no such file, between two that are printed",
       {"a.txt", "nosuch.txt", "b.txt"},
       "Now printing " + a + "\nNo match found for nosuch.txt\nNow printing " + b + "\n",
       "",
       sheet(a, "ay") + sheet(b, "bee"),
       "2 pages on 2 sheets"},
      {"a pattern that matches nothing",
       {"*.none"},
       "No match found for *.none\n",
       "",
       "",
       "0 pages on 0 sheets"},
      {"a directory",
       {"dir"},
       "No match found for dir\n",
       "twoup: dir: Is a directory\n",
       "",
       "0 pages on 0 sheets"},
      {"a path through a file",
       {"a.txt/x"},
       "No match found for a.txt/x\n",
       "twoup: a.txt/x: Not a directory\n",
       "",
       "0 pages on 0 sheets"},
      {"no regular file",
       {"fifo"},
       "No match found for fifo\n",
       "twoup: fifo: not a regular file\n",
       "",
       "0 pages on 0 sheets"},
      // Memory that is not mapped, at the start of the program's own, reads as an I/O error.
      {"a read error",
       {"/proc/self/mem", "b.txt"},
       "Now printing /proc/self/mem\nNow printing " + b + "\n",
       "twoup: /proc/self/mem: Input/output error\n",
       sheet("/proc/self/mem", "") + sheet(b, "bee"),
       "2 pages on 2 sheets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(printer_);
    auto result = run(c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.reasons + "twoup: " + c.summary + "\n");
    EXPECT_EQ(printed(), job(c.sheets));
  }
}

// A file with a NUL byte in its first 4096 bytes is a program or a picture (or text in UTF-16),
// whose bytes would reach the printer as commands: it is passed over with a message, the run
// goes on, and the status says so. --binary lists it as its bytes.
TEST_F(TwoupProgram, ABinaryFileIsPassedOverWithAMessageUnlessAskedFor) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes, at which a plain literal would end. The first of them is at
  // offset 7, after 7Fh, three letters and three more bytes. Further on is an ESC sequence that a
  // printer would obey as a change of page size.
  const std::string program =
      "\x7f"
      "ELF\x02\x01\x01\0\0\0\x1b&l2A<<"s;
  const std::string late = std::string(4096, 'x') + "\0"s;
  write_file(docs() + "/a.txt", "ay");
  write_file(docs() + "/b.txt", "bee");
  write_file(docs() + "/prog", program);
  write_file(docs() + "/utf16.txt", "\xff\xfeh\0i\0\n\0"s);
  // Beside late, this marks the limit exactly: its NUL byte is the 4096th, at offset 4095, and is
  // found; the one in late is at offset 4096 and is not.
  write_file(docs() + "/edge", std::string(4095, 'x') + "\0"s);
  write_file(docs() + "/late", late);
  // One line of 4097 columns: 80, then 75 behind each marker.
  std::string late_lines = late.substr(0, 80);
  // After the first 80 columns 4017 are left, which gives 53 full continuation lines and one of
  // 42, where substr stops at the end by itself. These 55 lines fit on one page of 66.
  for (std::size_t at = 80; at < late.size(); at += 75)
    late_lines += "\r\n---->" + late.substr(at, 75);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;  // standard input
    std::string out;
    std::string reasons;  // on standard error, before the summary
    std::string sheets;
    std::string summary;
    int exit_code = kExitNotAllPrinted;
  };
  const std::string a = docs() + "/a.txt";
  const std::string b = docs() + "/b.txt";
  const std::string prog = docs() + "/prog";
  // The message on standard error gives the offset of the first NUL byte, counted from 0. Standard
  // output gets a shorter line without it.
  auto passed_over = [](const std::string& name, int offset) {
    return "twoup: " + name + ": a binary file (a NUL byte at offset " + std::to_string(offset) +
           "); --binary lists it\n";
  };
  // A file that is passed over takes no sheet and no page number, and the next one is printed as
  // if it had not been there. With --binary the bytes arrive unchanged, NUL bytes and printer
  // commands included.
  const Case cases[] = {
      {"a program between two text files",
       {"a.txt", "prog", "b.txt"},
       "",
       "Now printing " + a + "\nNot printing " + prog + ", a binary file\nNow printing " + b + "\n",
       passed_over(prog, 7),
       sheet(a, "ay") + sheet(b, "bee"),
       "2 pages on 2 sheets"},
      {"text in UTF-16",
       {"utf16.txt"},
       "",
       "Not printing " + docs() + "/utf16.txt, a binary file\n",
       passed_over(docs() + "/utf16.txt", 3),
       "",
       "0 pages on 0 sheets"},
      {"a NUL byte as the 4096th byte",
       {"edge"},
       "",
       "Not printing " + docs() + "/edge, a binary file\n",
       passed_over(docs() + "/edge", 4095),
       "",
       "0 pages on 0 sheets"},
      {"a NUL byte after the first 4096",
       {"late"},
       "",
       "Now printing " + docs() + "/late\n",
       "",
       sheet(docs() + "/late", late_lines),
       "1 page on 1 sheet",
       kExitSuccess},
      {"standard input",
       {"a.txt", "-"},
       "ab\0c"s,
       "Now printing " + a + "\nNot printing standard input, a binary file\n",
       passed_over("standard input", 2),
       sheet(a, "ay"),
       "1 page on 1 sheet"},
      {"asked for",
       {"--binary", "prog", "-"},
       "ab\0c"s,
       "Now printing " + prog + "\nNow printing standard input\n",
       "",
       sheet(prog, program) + sheet("standard input", "ab\0c"s),
       "2 pages on 2 sheets",
       kExitSuccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(printer_);
    auto result = run_with(c.arguments, {.input_bytes = c.input});
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.reasons + "twoup: " + c.summary + "\n");
    EXPECT_EQ(printed(), job(c.sheets));
  }
}

TEST_F(TwoupProgram, FilesThatCannotBeReadAreReportedWithTheSystemsReason) {
  // Run as nobody where the tests run as root, for whom file permissions do not count: the
  // scratch directory is opened to others, and the printer file made before.
  namespace fs = std::filesystem;
  // The right to pass through the scratch directory, but not to list it or write to it. That is
  // why the printer file has to exist before the run.
  fs::permissions(dir_.path(), fs::perms::others_exec | fs::perms::group_exec,
                  fs::perm_options::add);
  fs::permissions(docs(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  write_file(printer_, "");
  // All permissions but execution, so that the unprivileged program can write to the file.
  fs::permissions(printer_, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                               fs::perms::others_exec));
  for (const char* name : {"a-locked.txt", "b-locked.txt"}) {
    write_file(docs() + "/" + name, "secret");
    fs::permissions(docs() + "/" + name, fs::perms::none);
  }
  fs::create_directory(docs() + "/private");
  write_file(docs() + "/private/inner.txt", "secret");
  fs::permissions(docs() + "/private", fs::perms::none);

  // docs can be listed, so the pattern finds both locked files, and only opening them fails. The
  // directory private cannot be passed through, so inner.txt is not even found and gets the line
  // for no match. All three get the system's reason on standard error.
  auto result = run_with({"*-locked.txt", "private/inner.txt"}, {.unprivileged = true});
  fs::permissions(docs() + "/private", fs::perms::owner_all);  // so that it can be removed
  EXPECT_EQ(result.exit_code, kExitNotAllPrinted);
  const std::string a = docs() + "/a-locked.txt";
  const std::string b = docs() + "/b-locked.txt";
  EXPECT_EQ(result.out, "File " + a + " doesn't exist.\nFile " + b +
                            " doesn't exist.\nNo match found for private/inner.txt\n");
  EXPECT_EQ(result.err, "twoup: " + a + ": Permission denied\ntwoup: " + b +
                            ": Permission denied\ntwoup: private/inner.txt: Permission denied\n"
                            "twoup: 0 pages on 0 sheets\n");
  EXPECT_EQ(printed(), job(""));
}

TEST_F(TwoupProgram, AnUnopenablePrinterEndsTheRunWith255) {
  write_file(docs() + "/a.txt", "x");
  auto result = run({"a.txt"}, dir_.file("no/such/dir/printer"));
  EXPECT_EQ(result.exit_code, 255);
  // No file is announced, so the printer is opened before the first listing begins.
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("LPT1 ("), std::string::npos);
  EXPECT_NE(result.err.find("No such file or directory"), std::string::npos);
}

TEST_F(TwoupProgram, AFailedWriteListsOnAndEndsWith255) {
  write_file(docs() + "/a.txt", std::string(200000, 'x'));
  write_file(docs() + "/b.txt", "y");
  auto result = run({"a.txt", "b.txt"}, "/dev/full");
  EXPECT_EQ(result.exit_code, 255);
  // Every write to this device fails for lack of space, yet b.txt is still announced: a failed
  // write does not end the run early but shows in its status.
  EXPECT_EQ(result.out, "Now printing " + docs() + "/a.txt\nNow printing " + docs() + "/b.txt\n");
  EXPECT_NE(result.err.find("No space left on device"), std::string::npos);
}

TEST_F(TwoupProgram, ANetworkPrinterThatHangsUpEndsTheRunWith255) {
  write_file(docs() + "/a.txt", std::string(32 << 20, 'x'));  // more than socket buffers hold
  // The argument makes this printer hang up. In ANetworkPrinterReceivesTheWholeJob it is false,
  // and the printer reads to the end.
  platform::testing::LoopbackPrinter printer(true);
  auto result = run({"a.txt"}, printer.uri());
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.out, "Now printing " + docs() + "/a.txt\n");
  EXPECT_NE(result.err.find("LPT1 (socket://127.0.0.1:"), std::string::npos) << result.err;
}

TEST_F(TwoupProgram, ANetworkPrinterReceivesTheWholeJob) {
  write_file(docs() + "/a.txt", "x\n");
  platform::testing::LoopbackPrinter printer(false);
  EXPECT_EQ(run({"a.txt"}, printer.uri()).exit_code, 0);
  // Over the network the job has the same bytes as in a printer file, frame included.
  EXPECT_EQ(printer.received(), job(sheet(docs() + "/a.txt", "x\r\n")));
}

}  // namespace
}  // namespace twoup
