// The three filters as the scheduler runs them, against the libraries they are built on: the
// same input gives the same printer bytes as the two-up formatter, the marker filter from a
// fresh state, and the picture printer's own job.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "picprint/job_driver.h"
#include "picprint/test_pictures.h"
#include "platform/clock.h"
#include "printfilter/filter.h"
#include "printfilter/filter_bulk.h"
#include "testsupport/test_support.h"
#include "twoup/listing_job.h"

namespace cups {
namespace {

using platform::testing::read_file;
using platform::testing::run_program;
using platform::testing::write_file;

// The same moment is given to both sides: run() passes it to the filter's process, and
// twoup_listing() sets it in this one. If the two differed, a listing that prints the time could
// not match byte for byte.
constexpr const char* kEpoch = "550747500";  // 06/15/1987 09:25 UTC

// Base fixture of all the filter tests. Each test gets its own temporary folder, which is the
// filter's working directory and TMPDIR as well as the place for job files and PPDs, so tests
// share no files and can look there for leftovers.
class Filters : public ::testing::Test {
 protected:
  // A run as the scheduler makes it: job-id user title copies options [file].
  platform::testing::ProgramRun run(const char* filter, const std::string& title,
                                    const std::string& copies, const std::string& options,
                                    const std::optional<std::string>& file,
                                    const std::string& input = "",
                                    std::vector<std::string> settings = {}) {
    // The job id is 7 in each run made here, which is the number that the spool file names such as
    // d00007-002 carry. The options are passed as one argument, unsplit, even when empty.
    std::vector<std::string> arguments{"7", "someone", title, copies, options};
    // Without a file the filter gets five arguments and must read its job from standard input,
    // which is where `input` goes. With a file, `input` stays at its empty default in these tests.
    if (file) arguments.push_back(*file);
    // The caller's settings, usually PPD= or the drawing program, come first and these two are
    // added to them. `settings` is taken by value, so a test can build it once without seeing the
    // additions.
    settings.push_back(std::string("SOURCE_DATE_EPOCH=") + kEpoch);
    // Temporary files of the filter land in the test's own folder. no_folder_left() depends on
    // this: with another TMPDIR it would look in the wrong place and report no leftovers.
    settings.push_back("TMPDIR=" + dir_.path().string());
    return run_program(filter, arguments, dir_.path(), settings, input);
  }
  // Writes a job or a PPD and returns its path, ready to be the filter's file argument or to
  // follow "PPD=". Tests call it in loops with one name, so each case replaces the content of the
  // case before, and a path is good only until the next call with that name.
  std::string file(const std::string& name, const std::string& bytes) {
    write_file(dir_.file(name), bytes);
    return dir_.file(name);
  }

  platform::testing::TempDir dir_;
};

// The expected printer bytes of one copy, made in this process by the library behind the listing
// filter. A job of several copies is expected to be this string repeated, since each copy is a
// whole listing with its own start and end. The options default to twoup's own defaults.
std::string twoup_listing(const std::string& text, const std::string& name,
                          const twoup::ListingOptions& options = {}) {
  // Must come before the job is built and live until it ends, because the system clock takes its
  // time from this variable. ScopedEnv puts the old value back on return.
  platform::testing::ScopedEnv epoch("SOURCE_DATE_EPOCH", kEpoch);
  platform::MemoryOutput printer(platform::StreamMode::text);
  auto input = platform::InputStream::from_bytes(text, platform::StreamMode::text);
  twoup::ListingJob job(printer, platform::system_clock(), options);
  job.list(*input, name);
  // The job is ended before the flush, and the flush comes before the text is read: bytes still
  // held by the job or the stream would otherwise be missing from the expected output.
  job.end();
  printer.flush();
  return std::string(printer.text());
}

// One copy through a fresh filter, with what it holds at the end.
std::string marker_filtered(std::string_view text) {
  // A new state for each call is what makes this the measure for copies: nothing that an earlier
  // text left on, such as bold, can change the result. No carriage returns are added here, so
  // callers pass the text as the filter is meant to see it after its line-end step.
  printfilter::FilterState state;
  printfilter::reset_filter(state);
  printfilter::PrinterOutput out;
  printfilter::filter_bytes(
      state, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), out);
  // Text that might still have become a marker or a sequence is held back until more bytes decide
  // it. At the end of a copy nothing more comes, so it is sent as it stands; without this call, "a
  // | b |" would lose its tail.
  printfilter::send_held_bytes(state, out);
  return {out.bytes().begin(), out.bytes().end()};
}

// Numbered lines with a tab in each, so that lost, repeated or wrongly spaced lines show up. A
// page holds 66 lines and a sheet side two pages: 70 or 130 lines make 2 pages on one sheet, 300
// make 5 pages on three. lines(2) is 22 bytes, 11 a line.
std::string lines(int count) {
  std::string text;
  for (int line = 1; line <= count; ++line) text += "line " + std::to_string(line) + "\tend\n";
  return text;
}

TEST_F(Filters, ListingIsTwoupsWithTheTitleAndASheetForEachPage) {
  std::string text = lines(300);  // 5 pages: 3 sheets
  auto result = run(LISTING_FILTER, "prog.c", "1", "", file("prog.c", text));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, twoup_listing(text, "prog.c"));
  // The page log has one entry for each sheet, with the sheet's number and a count of 1. Comparing
  // the whole error output also proves that an ordinary job brings no warning.
  EXPECT_EQ(result.err, "PAGE: 1 1\nPAGE: 2 1\nPAGE: 3 1\n");
}

TEST_F(Filters, ListingCopiesAreWholeListingsEachCounted) {
  std::string text = lines(70);
  auto result = run(LISTING_FILTER, "two", "2", "", std::nullopt, text);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, twoup_listing(text, "two") + twoup_listing(text, "two"));
  // Two copies of a one-sheet listing are two entries, and the sheet number starts again at 1 with
  // the second copy. A single "PAGE: 1 2" would fail here.
  EXPECT_EQ(result.err, "PAGE: 1 1\nPAGE: 1 1\n");
}

// The scheduler gives a later filter of a chain its job on a pipe: read as it comes for one copy,
// kept in a temporary file for more.
TEST_F(Filters, AJobOnAPipeIsReadForEveryCopy) {
  std::string text = lines(130);
  file("job.txt", text);
  // One copy and several are both tried because a pipe cannot be read twice: only the second case
  // needs the job to be kept for the later copies.
  for (const char* copies : {"1", "3"}) {
    SCOPED_TRACE(copies);
    // The shell takes the first word after the script as $0 and the next as $1, so the filter's
    // path and the copy count reach it as arguments and need no quoting inside the script. The
    // filter gets no file argument and finds the output of cat on its standard input.
    auto result = run_program(
        "/bin/sh", {"-c", "cat job.txt | \"$0\" 7 someone t \"$1\" ''", LISTING_FILTER, copies},
        dir_.path(),
        {std::string("SOURCE_DATE_EPOCH=") + kEpoch, "TMPDIR=" + dir_.path().string()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::string expected;
    for (int copy = std::stoi(copies); copy > 0; --copy) expected += twoup_listing(text, "t");
    EXPECT_EQ(result.out, expected);
  }
}

TEST_F(Filters, ListingTitleCannotSendPrinterCommands) {
  // The title holds an escape byte, which would begin a printer command, and a form feed, which
  // would eject a page. Both must show as "?" in the heading, while the E between them is ordinary
  // text and stays.
  auto result = run(LISTING_FILTER,
                    "a\x1b"
                    "E\fb",
                    "1", "", file("t.txt", "x\n"));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, twoup_listing("x\n", "a?E?b"));
  // An empty title is replaced, so that the heading still has a name.
  EXPECT_EQ(run(LISTING_FILTER, "", "1", "", file("t.txt", "x\n")).out,
            twoup_listing("x\n", "untitled"));
}

// The PCL reset that the marker filter sends before the first copy and after each one. The literal
// is in two pieces because E is a hex digit: written together, "\x1bE" would be read as one escape
// with the value 1BEh.
constexpr const char* kReset =
    "\x1b"
    "E";

// A listing's text is text: no printer command and no PJL in it reaches the printer, so the
// page log counts what prints.
TEST_F(Filters, ListingShowsControlCharactersAsStandIns) {
  // Mixes two printer sequences and four lone control bytes with the tab, line feed and form feed
  // that a listing acts on. The CRs stay in `shown` as well, because twoup_listing() drops them
  // just as the filter does.
  std::string text =
      "a\x1b&l50X b\n\x1b%-12345X@PJL SET PASSWORD=0\n\x01\x7f\x08\x0e|\tq\r\n\fnext\n";
  std::string shown = "a^[&l50X b\n^[%-12345X@PJL SET PASSWORD=0\n^A^?^H^N|\tq\r\n\fnext\n";
  auto result = run(LISTING_FILTER, "t", "2", "", file("t.txt", text));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, twoup_listing(shown, "t") + twoup_listing(shown, "t"));
  // A listing has escape sequences of its own for the page layout, so the output cannot be
  // searched for a bare escape byte. These two searches look for the very sequences that the text
  // tried to send.
  EXPECT_EQ(result.out.find("\x1b&l50X"), std::string::npos);
  EXPECT_EQ(result.out.find("\x1b%-12345X"), std::string::npos);
  EXPECT_EQ(result.err, "PAGE: 1 1\nPAGE: 1 1\n");

  // Every byte below 20h and DEL, against the caret form written out.
  std::string every;
  std::string carets;
  // Stops at 7Fh, since bytes from 80h up depend on the encoding. Ctrl-Z is left out because it
  // would end the text there and the rest would go untested.
  for (int byte = 0; byte < 0x80; ++byte) {
    if (byte == 0x1A || byte == '\r') continue;  // the text's end; dropped, as for twoup
    every += static_cast<char>(byte);
    bool kept = byte == '\t' || byte == '\n' || byte == '\f' || (byte >= 0x20 && byte < 0x7F);
    // The caret form adds 40h to the byte: 01h gives "^A", 1Bh gives "^[" and 00h gives "^@". DEL
    // is the exception, as 7Fh + 40h is no ASCII character, so it is written "^?".
    carets += kept ? std::string(1, static_cast<char>(byte))
                   : std::string("^") + static_cast<char>(byte == 0x7F ? '?' : byte + '@');
  }
  EXPECT_EQ(run(LISTING_FILTER, "t", "1", "", std::nullopt, every).out, twoup_listing(carets, "t"));
}

// Ctrl-Z ends a listing's text, as it ends twoup's: what follows is not printed, and the job's
// log says where the text stopped and how much was left out, counting CRs as twoup does.
TEST_F(Filters, ListingTextEndsAtCtrlZAndTheLogSaysWhatWasLeftOut) {
  // `shown` is the text that twoup would have to be given for the same pages, and `warning` the
  // complete line in the log, empty when none is due.
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
    std::string warning;
  };
  // The offset counts bytes of the file: in the first case "before" and CR LF put the 1Ah at
  // offset 8, and the escape sequence (6), "after" (5) and the line feed make the 12 bytes left
  // out. A 1Ah with nothing behind it is a normal end and gives no warning. With the 1Ah first,
  // the listing is empty but still prints one sheet.
  const Case cases[] = {
      {"commands after it", "before\r\n\x1a\x1b&l50Xafter\n", "before\n",
       "WARNING: the listing of t stopped at the 1Ah byte at offset 8, with 12 bytes after it\n"},
      {"one byte after it", "a\x1a\n", "a",
       "WARNING: the listing of t stopped at the 1Ah byte at offset 1, with 1 byte after it\n"},
      {"first", std::string("\x1a") + lines(2), "",
       "WARNING: the listing of t stopped at the 1Ah "
       "byte at offset 0, with 22 bytes after it\n"},
      {"the file's last byte, as DOS ends a file", "end\r\n\x1a", "end\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text reaches the filter from a file and from standard input in turn, as the count of the
    // bytes left out must be right for both.
    for (bool piped : {false, true}) {
      auto result = piped ? run(LISTING_FILTER, "t", "2", "", std::nullopt, c.text)
                          : run(LISTING_FILTER, "t", "2", "", file("t.txt", c.text));
      EXPECT_EQ(result.exit_code, 0) << result.err;
      EXPECT_EQ(result.out, twoup_listing(c.shown, "t") + twoup_listing(c.shown, "t"));
      // Two copies, yet one warning, ahead of the page entries: the message belongs to the job's
      // text and is not repeated for each copy.
      EXPECT_EQ(result.err, c.warning + "PAGE: 1 1\nPAGE: 1 1\n");
    }
  }
}

// The listing's choices from the job (its IPP attributes, or the PPD's options that the
// scheduler adds for them) and from the queue are twoup's pages, duplex and paper; the page log
// counts sheets of paper, two sides each with duplex, for every copy.
TEST_F(Filters, ListingOptionsOfTheJobAndTheQueueAreTwoups) {
  // `twoup` makes the changes to twoup's default options that the words in `options` and
  // `ppd_defaults` should amount to. `pages` is the whole page log, for all the copies together.
  struct Case {
    const char* name;
    std::string copies;
    std::string options;
    std::string ppd_defaults;
    std::function<void(twoup::ListingOptions&)> twoup;
    std::string pages;  // the page log
  };
  using twoup::Duplex;
  using twoup::Paper;
  // Builds the value that a page-ranges option should be read as, so that the cases do not depend
  // on a parser of such text for their own expected result.
  auto pages = [](std::initializer_list<std::pair<int, int>> ranges) {
    twoup::PageRanges chosen;
    for (auto [first, last] : ranges) chosen.add(first, last);
    return chosen;
  };
  const std::string three = "PAGE: 1 1\nPAGE: 2 1\nPAGE: 3 1\n";
  const std::string two = "PAGE: 1 1\nPAGE: 2 1\n";
  // The page logs follow from 5 pages with two on a side. Pages 2-3 fill one side; pages 1, 4 and
  // 5 need two sides, so two sheets; duplex puts the full listing's 3 sides on 2 sheets. Pages 1-3
  // with duplex are two sides of one sheet, and a second copy begins a new sheet. Where the job
  // and the queue disagree, the job's word wins, even when it only says one-sided.
  const Case cases[] = {
      {"none", "1", "", "", [](auto&) {}, three},
      {"the queue's Letter, one side", "1", "", "*DefaultPageSize: Letter\n*DefaultDuplex: None\n",
       [](auto& o) { o.paper = Paper::letter; }, three},
      {"page-ranges", "1", "page-ranges=2-3", "",
       [&](auto& o) {
         o.pages = pages({{2, 3}});
       },
       "PAGE: 1 1\n"},
      {"page-ranges to the end, as IPP sends 4-", "1", "page-ranges=1,4-2147483647", "",
       [&](auto& o) {
         o.pages = pages({{1, 1}, {4, twoup::PageRanges::kOpen}});
       },
       two},
      {"sides, long edge: 3 sides on 2 sheets", "1", "sides=two-sided-long-edge", "",
       [](auto& o) { o.duplex = Duplex::long_edge; }, two},
      {"sides, short edge", "1", "sides=two-sided-short-edge", "",
       [](auto& o) { o.duplex = Duplex::short_edge; }, two},
      {"the PPD's Duplex", "1", "Duplex=DuplexNoTumble", "",
       [](auto& o) { o.duplex = Duplex::long_edge; }, two},
      {"the queue's Duplex", "1", "", "*DefaultDuplex: DuplexTumble\n",
       [](auto& o) { o.duplex = Duplex::short_edge; }, two},
      {"the job's sides over the queue's Duplex", "1", "sides=one-sided",
       "*DefaultDuplex: DuplexTumble\n", [](auto&) {}, three},
      {"media", "1", "media=A4", "", [](auto& o) { o.paper = Paper::a4; }, three},
      {"media by its PWG name", "1", "media=na_legal_8.5x14in", "",
       [](auto& o) { o.paper = Paper::legal; }, three},
      {"the PPD's PageSize", "1", "PageSize=Legal", "", [](auto& o) { o.paper = Paper::legal; },
       three},
      {"the job's media over the queue's PageSize", "1", "media=a4", "*DefaultPageSize: Legal\n",
       [](auto& o) { o.paper = Paper::a4; }, three},
      {"pages with duplex, each copy on its own paper", "2",
       "page-ranges=1-3 sides=two-sided-long-edge media=A4", "",
       [&](auto& o) {
         o.pages = pages({{1, 3}});
         o.duplex = Duplex::long_edge;
         o.paper = Paper::a4;
       },
       "PAGE: 1 1\nPAGE: 1 1\n"},
      {"every copy counted", "2", "", "", [](auto&) {}, three + three},
  };
  const std::string text = lines(300);  // 5 pages: 3 sheets
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> settings;
    // A case without queue defaults runs with no PPD at all, which tests the filter's built-in
    // defaults and not those of an empty PPD.
    if (!c.ppd_defaults.empty()) settings.push_back("PPD=" + file("q.ppd", c.ppd_defaults));
    auto result =
        run(LISTING_FILTER, "prog.c", c.copies, c.options, file("prog.c", text), "", settings);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    twoup::ListingOptions options;
    c.twoup(options);
    std::string expected;
    for (int copy = std::stoi(c.copies); copy > 0; --copy)
      expected += twoup_listing(text, "prog.c", options);
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, c.pages);
  }
}

// The listing queue's tab stops, line numbers and encoding, from the job's own words, else the
// PPD's choices (the job's, then the queue's), are twoup's --tab-size, --line-numbers and
// --encoding.
TEST_F(Filters, ListingTakesTwoupsTabSizeLineNumbersAndEncoding) {
  // As in the test of pages and paper, `twoup` turns default options into the ones expected. The
  // page log needs no field: the text is three short lines, one sheet in each case.
  struct Case {
    const char* name;
    std::string options;
    std::string ppd_defaults;
    std::function<void(twoup::ListingOptions&)> twoup;
  };
  using twoup::InputEncoding;
  // 80 is the largest tab size accepted, and 81 is among the refused choices. A bare
  // "line-numbers" means true. The encoding's name is matched without regard to capitals, but its
  // hyphen counts: "latin1" is refused elsewhere.
  const Case cases[] = {
      {"tab-size", "tab-size=8", "", [](auto& o) { o.tab_size = 8; }},
      {"the widest tab", "tab-size=80", "", [](auto& o) { o.tab_size = 80; }},
      {"the PPD's TabSize", "TabSize=2", "", [](auto& o) { o.tab_size = 2; }},
      {"the queue's TabSize", "", "*DefaultTabSize: 8\n", [](auto& o) { o.tab_size = 8; }},
      {"the job's tab-size over the queue's", "tab-size=3", "*DefaultTabSize: 8\n",
       [](auto& o) { o.tab_size = 3; }},
      {"line-numbers", "line-numbers", "", [](auto& o) { o.line_numbers = true; }},
      {"the PPD's LineNumbers", "LineNumbers=True", "", [](auto& o) { o.line_numbers = true; }},
      {"the queue's LineNumbers", "", "*DefaultLineNumbers: True\n",
       [](auto& o) { o.line_numbers = true; }},
      {"encoding", "encoding=latin-1", "", [](auto& o) { o.encoding = InputEncoding::latin1; }},
      {"encoding in capitals", "encoding=PC-8", "",
       [](auto& o) { o.encoding = InputEncoding::pc8; }},
      {"the PPD's Encoding", "Encoding=utf-8", "",
       [](auto& o) { o.encoding = InputEncoding::utf8; }},
      {"the queue's Encoding", "", "*DefaultEncoding: latin-1\n",
       [](auto& o) { o.encoding = InputEncoding::latin1; }},
      {"all three, as lp -o gives them", "tab-size=8 line-numbers encoding=latin-1", "",
       [](auto& o) {
         o.tab_size = 8;
         o.line_numbers = true;
         o.encoding = InputEncoding::latin1;
       }},
  };
  // One text on which each option shows: tabs both within and at the start of a line for the tab
  // size, several lines for the numbers, and a byte E9h followed by a tab, which is no valid
  // UTF-8, for the encoding.
  const std::string text = "caf\xe9\tone\n\ttwo\tthree\n";  // Latin-1
  const std::string as_always = twoup_listing(text, "prog.c");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> settings;
    if (!c.ppd_defaults.empty()) settings.push_back("PPD=" + file("q.ppd", c.ppd_defaults));
    auto result = run(LISTING_FILTER, "prog.c", "1", c.options, file("prog.c", text), "", settings);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    twoup::ListingOptions options;
    c.twoup(options);
    const std::string expected = twoup_listing(text, "prog.c", options);
    // Guards the test itself. If an option made no difference to this text, a filter that ignored
    // it would still match the expected bytes, and the case would prove nothing.
    EXPECT_NE(expected, as_always) << "the case changes nothing";
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "PAGE: 1 1\n");
  }
  // The job's own word turns off what the queue's choice turns on.
  auto off = run(LISTING_FILTER, "prog.c", "1", "noline-numbers", file("prog.c", text), "",
                 {"PPD=" + file("q.ppd", "*DefaultLineNumbers: True\n")});
  EXPECT_EQ(off.out, as_always);
}

// CUPS's text filter takes options that a listing has no use for: the job's log names each one
// that the job gives, and the listing prints as always. The number-up=1 that the scheduler gives
// every job asks for nothing.
TEST_F(Filters, ListingNamesTheOptionsItDoesNotHonour) {
  const std::string text = lines(70);
  // These three options bring no warning, although the filter does nothing for them. A warning
  // here would appear in the log of ordinary jobs.
  auto plain = run(LISTING_FILTER, "prog.c", "1",
                   "finishings=3 number-up=1 print-color-mode=monochrome", file("prog.c", text));
  EXPECT_EQ(plain.err, "PAGE: 1 1\n");
  auto result = run(LISTING_FILTER, "prog.c", "1",
                    "number-up=2 cpi=12 lpi=8 columns=2 page-left=36 landscape wrap=false",
                    file("prog.c", text));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, twoup_listing(text, "prog.c"));
  // The whole log is compared, so each option must be named exactly once, in this order, ahead of
  // the page entries. A bare "landscape" is quoted with the value it stands for, "landscape=true".
  // None of the warnings changes the exit code or the printed bytes.
  EXPECT_EQ(result.err,
            "WARNING: the listing queue does not honour number-up=2; it prints two pages a sheet "
            "as always\n"
            "WARNING: the listing queue does not honour cpi=12; it prints two pages of 66 lines by "
            "80 columns a sheet as always\n"
            "WARNING: the listing queue does not honour lpi=8; it prints two pages of 66 lines by "
            "80 columns a sheet as always\n"
            "WARNING: the listing queue does not honour columns=2; it prints two pages of 66 lines "
            "by 80 columns a sheet as always\n"
            "WARNING: the listing queue does not honour page-left=36; it keeps the listing's own "
            "margins as always\n"
            "WARNING: the listing queue does not honour landscape=true; it prints in landscape as "
            "always\n"
            "WARNING: the listing queue does not honour wrap=false; it wraps a long line behind "
            "\"---->\" as always\n"
            "PAGE: 1 1\n");
}

// A choice the printer cannot print as asked stops the job: the reason in the log, nothing sent.
TEST_F(Filters, ListingChoicesThePrinterCannotPrintAreRefused) {
  // `reason` is only the beginning of the text that must follow the fixed start of the message.
  // Some cases shorten it, since the list of allowed values is checked in full by another case for
  // the same option.
  struct Case {
    const char* options;
    std::string ppd_defaults;
    const char* reason;
  };
  // Each message quotes the option by the name under which the choice came, so media and PageSize
  // are told apart. A bad default of the queue is refused like a bad word of the job. Limits are
  // tried just outside: 0 and 81 for tabs, page 0, and 2147483648, one more than the largest
  // 32-bit signed number, which must not wrap round to a valid page.
  const Case cases[] = {
      {"media=Tabloid", "", "media=Tabloid: the printer has Letter, A4 and Legal paper"},
      {"media=A4,tray-2", "", "media=A4,tray-2: the printer has"},
      {"PageSize=Custom.4x6in", "", "PageSize=Custom.4x6in: the printer has"},
      {"", "*DefaultPageSize: Executive\n", "PageSize=Executive: the printer has"},
      {"sides=two-sided", "", "sides=two-sided: one-sided, two-sided-long-edge or two-sided-short"},
      {"Duplex=Booklet", "", "Duplex=Booklet: None, DuplexNoTumble or DuplexTumble"},
      {"page-ranges=3-2", "", "page-ranges=3-2: pages such as 3, 2-5, 7- or 1,4-6"},
      {"page-ranges=0", "", "page-ranges=0: pages such as"},
      {"page-ranges=1,,3", "", "page-ranges=1,,3: pages such as"},
      {"page-ranges=2147483648", "", "page-ranges=2147483648: pages such as"},
      {"tab-size=0", "", "tab-size=0: a number of columns from 1 to 80"},
      {"tab-size=81", "", "tab-size=81: a number of columns"},
      {"tab-size=8x", "", "tab-size=8x: a number of columns"},
      {"TabSize=wide", "", "TabSize=wide: a number of columns"},
      {"", "*DefaultTabSize: -4\n", "TabSize=-4: a number of columns"},
      {"line-numbers=maybe", "", "line-numbers=maybe: true or false"},
      {"encoding=ebcdic", "", "encoding=ebcdic: auto, utf-8, latin-1, pc-8 or unicode"},
      {"", "*DefaultEncoding: latin1\n", "Encoding=latin1: auto, utf-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    std::vector<std::string> settings;
    if (!c.ppd_defaults.empty()) settings.push_back("PPD=" + file("q.ppd", c.ppd_defaults));
    auto result = run(LISTING_FILTER, "t", "1", c.options, file("t.txt", lines(70)), "", settings);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    // What follows the reason is copied from the actual log, so equality means that the log begins
    // with the fixed words and that the reason comes directly after them. The wording behind it is
    // left to the check of the ending.
    EXPECT_EQ(result.err,
              "ERROR: the printer cannot print the listing so: " + std::string(c.reason) +
                  result.err.substr(result.err.find(c.reason) + strlen(c.reason)));
    EXPECT_TRUE(result.err.ends_with("; nothing was printed\n")) << result.err;
  }
}

// The scheduler writes each message to its log and shows it in lpstat: what the job sent shows
// there as text, its control characters as escapes, and never as a command to a terminal.
TEST_F(Filters, MessagesQuoteWhatTheJobSentAsVisibleText) {
  // `message` is the part of the log to look for. Some cases fail the job and others only warn, so
  // the exit code is not compared.
  struct Case {
    const char* name;
    const char* filter;
    std::string title;
    std::string options;
    std::string job;  // a file's bytes; empty: the file named `missing`
    std::string message;
  };
  // The escape byte is written as \e, other control bytes by their hex value, as in \x07 and \x7f.
  // Valid UTF-8 passes unchanged, so "caf" with C3h A9h stays readable, while a lone E9h is not
  // UTF-8 and becomes \xe9. The cases cover each place from which such text can come: option
  // values, titles and the file's name.
  const Case cases[] = {
      {"an option's value", LISTING_FILTER, "t", "media=A4\x1b[2J", "x\n",
       "ERROR: the printer cannot print the listing so: media=A4\\e[2J: the printer has"},
      {"a title", LISTING_FILTER, "notes\x1b]0;owned\x07", "", "a\x1a b\n",
       "WARNING: the listing of notes\\e]0;owned\\x07 stopped at the 1Ah byte"},
      {"a value of the marker queue", MARKER_FILTER, "t", "LineEnds=\x1b[31mDOS", "x",
       "WARNING: LineEnds=\\e[31mDOS is neither CRLF nor Unchanged"},
      {"a title in UTF-8 and an offset", PICTURE_FILTER, "caf\xc3\xa9\x1b[2J", "OffsetX=1\x7f", "x",
       "ERROR: the picture \"caf\xc3\xa9\\e[2J\": OffsetX=1\\x7f is no number of inches"},
      {"a title in Latin-1", PICTURE_FILTER, "caf\xe9", "OffsetY=z", "x",
       "ERROR: the picture \"caf\\xe9\": OffsetY=z is no number"},
      {"a file name", LISTING_FILTER, "t", "", "",
       "ERROR: cannot read the job: " + dir_.path().string() + "/a\\e[2Jb: No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With no bytes to write, the path is passed without the file being made. Opening it fails,
    // and the system's error message then has to quote a name with an escape byte in it.
    std::string job = c.job.empty() ? dir_.file("a\x1b[2Jb") : file("job", c.job);
    auto result = run(c.filter, c.title, "1", c.options, job);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // The first check finds one message; this one covers the whole log, so no other line may carry
    // the raw escape byte either.
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
  }
}

// The scheduler runs the filter once for each document, all with the job's title; the
// documents' names come in the options, and each run's number in its spool file's name.
TEST_F(Filters, EachDocumentOfAJobIsHeadedWithItsOwnName) {
  // `header` is the name expected at the top of the pages. `spool_file` matters only by its name
  // here, since the document's content is the same in each case.
  struct Case {
    const char* name;
    std::string title;
    std::string options;
    std::string spool_file;
    std::string header;
  };
  const std::string two = "document-name-supplied=a.txt document-name-supplied=b.txt";
  // The number behind the hyphen selects the name: d00007-002 takes the second, b.txt. This
  // applies where the title is just the first document's name; a title such as "Release 2" is
  // kept. Without a usable number, or with more documents than names (-003 with two), the title
  // stands. A name is cleaned like a title, so its escape byte prints as "?".
  const Case cases[] = {
      {"the first", "a.txt", two, "d00007-001", "a.txt"},
      {"the second", "a.txt", two, "d00007-002", "b.txt"},
      {"a title of the user's own names each", "Release 2", two, "d00007-002", "Release 2"},
      {"a name with blanks and control bytes", "a.txt",
       "document-name-supplied=a.txt document-name-supplied='my\x1bnotes.txt'", "d00007-002",
       "my?notes.txt"},
      {"a file that is no spool file", "a.txt", two, "job.txt", "a.txt"},
      {"more documents than names", "a.txt", two, "d00007-003", "a.txt"},
      {"no names", "t", "", "d00007-002", "t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run(LISTING_FILTER, c.title, "1", c.options, file(c.spool_file, "x\n"));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, twoup_listing("x\n", c.header));
  }
}

TEST_F(Filters, MarkedTextIsTheFilterFromAFreshStateForEveryCopy) {
  // Bold left on at the end of the job: the second copy starts without it.
  std::string text = "|L|Dear |B|reader|U|,\r\nsee ESC \x1b*b3Wa|b and |12| here.|B";
  // The text also has a three-byte data block, "a|b", whose bar is data and no marker.
  // LineEnds=Unchanged keeps the filter from touching the line ends, so one in-process pass over
  // the same text is the right measure.
  std::string once = marker_filtered(text);
  auto result = run(MARKER_FILTER, "letter", "2", "LineEnds=Unchanged", file("letter.mrk", text));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // The shape of each marker job: a reset, then for each copy its bytes and another reset. If the
  // state were carried over, the second `once` would start in bold and differ.
  EXPECT_EQ(result.out, kReset + once + kReset + once + kReset);
  EXPECT_EQ(result.err, "");
}

// What the filter holds at the end of a copy is that copy's, and a reset after every copy
// leaves nothing on for the next one: the reset comes after any data bytes still announced.
TEST_F(Filters, EveryMarkedCopyEndsWhatItHoldsThenResets) {
  // `copy` is written out by hand where the bytes are known, so those cases do not rest on the
  // library that the filter itself uses.
  struct Case {
    const char* name;
    std::string text;
    std::string copy;  // one copy as the printer gets it, between resets
  };
  // In the last case the sequence announces 4 data bytes and the text has 2, so two zero bytes are
  // added. Without them the printer would take the reset itself as the missing data. The length is
  // given as 9 (5 for the sequence, 2 of data, 2 of filling) because the string would otherwise
  // end at the first zero.
  const Case cases[] = {
      {"an open marker's text", "a | b |", "a | b |"},
      {"digits that form no marker", "price 12|3", "price 12|3"},
      {"a split sequence's parameters", "x\x1b&l1O", "x\x1b&l1O"},
      {"landscape and underline left on", "|L||U|text", marker_filtered("|L||U|text")},
      {"data still announced", "\x1b*b4Wab", std::string("\x1b*b4Wab\0\0", 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run(MARKER_FILTER, "t", "2", "LineEnds=Unchanged", file("m", c.text));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, kReset + c.copy + kReset + c.copy + kReset);
  }
}

TEST_F(Filters, MarkedTextGetsCarriageReturnsUnlessTheJobSaysOtherwise) {
  // The text has both kinds of line end. Only a line feed without a carriage return gets one: the
  // CR LF after "two" stays as it is, the empty line gets its own, and the last line, which has no
  // line end, gains nothing.
  std::string text = "|B|one|B|\ntwo\r\n\nthree";
  std::string with_cr = "|B|one|B|\r\ntwo\r\n\r\nthree";
  // The expected output of a single copy, for the text as it should be after the line-end step.
  auto job = [](const std::string& sent) { return kReset + marker_filtered(sent) + kReset; };
  EXPECT_EQ(run(MARKER_FILTER, "t", "1", "", std::nullopt, text).out, job(with_cr));
  // The order of authority is tested in turn: no setting gives CRLF, the queue's default changes
  // that, and the job's own option overrides the queue.
  std::string ppd = file("queue.ppd", "*PPD-Adobe: \"4.3\"\n*DefaultLineEnds: Unchanged\n");
  EXPECT_EQ(run(MARKER_FILTER, "t", "1", "", std::nullopt, text, {"PPD=" + ppd}).out, job(text));
  EXPECT_EQ(run(MARKER_FILTER, "t", "1", "LineEnds=CRLF", std::nullopt, text, {"PPD=" + ppd}).out,
            job(with_cr));
  // Both the option's name and its value are matched without regard to capitals.
  EXPECT_EQ(run(MARKER_FILTER, "t", "1", "lineends=unchanged", std::nullopt, text).out, job(text));
  // A value that is not known is no reason to stop the job: it prints with CRLF, and the log says
  // so.
  auto odd = run(MARKER_FILTER, "t", "1", "LineEnds=DOS", std::nullopt, text);
  EXPECT_EQ(odd.out, job(with_cr));
  EXPECT_EQ(odd.err, "WARNING: LineEnds=DOS is neither CRLF nor Unchanged: CRLF\n");
}

// Adds a sound picture and a way to get the expected job from the picture printer's own driver.
// Its tests then compare the filter with that driver, or check that a refused picture sends
// nothing.
class PictureFilter : public Filters {
 protected:
  // A full picture of 720 rows, packed and wrapped as a file transfer leaves it, with the name
  // Sunrise. The test of the options uses the same word as the job's title, which matters when the
  // title is printed.
  void SetUp() override {
    picture_ =
        file("pic.mac",
             picprint::testing::transferred_picture(
                 picprint::testing::pack_rows(picprint::testing::pattern_rows(720)), "Sunrise"));
  }
  // Runs the picture printer in this process on the same picture and returns the job it wrote. The
  // input and output paths go in front of the options given. Each call writes the same file, but
  // the bytes are returned as a copy, so two results can be joined in one expression.
  std::string zov(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {picture_, dir_.file("zov.pcl")});
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(picprint::run_zov(arguments, out, err), 0) << err.str();
    return read_file(dir_.file("zov.pcl"));
  }

  // The path of the picture. A test that wants it on standard input reads the file.
  std::string picture_;
};

TEST_F(PictureFilter, OptionsOfTheJobAndTheQueueAreZovs) {
  struct Case {
    const char* name;
    std::string copies;
    std::string options;
    std::string ppd_defaults;
    std::vector<std::string> zov_arguments;
  };
  // The copies go into the one job as -c 3, so the page log has a single entry with a count of 3,
  // unlike a listing's repeated entries. The offset 1.9999 must arrive without rounding. In the
  // last case noNegative cancels the queue's choice, and therefore no -n is expected.
  const Case cases[] = {
      {"defaults", "1", "", "", {}},
      {"job options",
       "3",
       "Negative=True PictureTitle PictureResolution=300 OffsetX=1.9999 OffsetY=0.25",
       "",
       {"-c", "3", "-n", "-t", "-p", "300", "-x", "1.9999", "-y", "0.25"}},
      {"queue defaults",
       "1",
       "",
       "*DefaultNegative: True\n*DefaultPictureResolution: 150\n*DefaultOffsetX: 1.0\n",
       {"-n", "-p", "150", "-x", "1.0"}},
      {"the job over the queue",
       "1",
       "noNegative OffsetX=2.0",
       "*DefaultNegative: True\n*DefaultOffsetX: 1.0\n",
       {"-x", "2.0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> settings;
    if (!c.ppd_defaults.empty()) settings.push_back("PPD=" + file("q.ppd", c.ppd_defaults));
    auto result = run(PICTURE_FILTER, "Sunrise", c.copies, c.options, picture_, "", settings);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // The comparison is made inside EXPECT_TRUE, so a failure prints this short note and not two
    // long binary jobs.
    EXPECT_TRUE(result.out == zov(c.zov_arguments)) << "differs from zov's job";
    EXPECT_NE(result.err.find("INFO: Bypassing 640 bytes ...\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("PAGE: 1 " + c.copies + "\n"), std::string::npos) << result.err;
  }
}

TEST_F(PictureFilter, MoreThan99CopiesAreJobsOf99AndTheRest) {
  // The picture comes on standard input here, so the test also shows that the second job can be
  // made when the input can be read only once.
  auto result = run(PICTURE_FILTER, "p", "120", "", std::nullopt, read_file(picture_));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // 120 copies are 99 and 21, as two complete jobs in that order. The page log still counts them
  // together, as 120.
  EXPECT_TRUE(result.out == zov({"-c", "99"}) + zov({"-c", "21"}));
  EXPECT_NE(result.err.find("PAGE: 1 120\n"), std::string::npos) << result.err;
}

TEST_F(PictureFilter, AResolutionZovRefusesIsAWarning) {
  auto result = run(PICTURE_FILTER, "p", "1", "PictureResolution=75", picture_);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // A refused resolution falls back to 100 dpi, which is also what applies with no option at all,
  // so the output is the default job. The warning is the only sign of the change.
  EXPECT_TRUE(result.out == zov({}));
  EXPECT_NE(result.err.find("WARNING: -p parm invalid, set to 100\n"), std::string::npos);
}

TEST_F(PictureFilter, ADamagedPictureFailsAndSendsNothing) {
  std::string whole = read_file(picture_);
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // Cut after a repeat code, where its byte was due.
  std::string packed = picprint::testing::pack_rows({picprint::testing::filled_row(0)});
  const Case cases[] = {
      {"not a picture", std::string(2000, 'x'), "ERROR: Can't determine file type\n"},
      {"broken scan line", picprint::testing::bare_picture(packed.substr(0, 1)),
       "ERROR: Error - unexpected eof\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run(PICTURE_FILTER, "bad.mac", "1", "", file("bad.mac", c.bytes));
    EXPECT_EQ(result.exit_code, 1);
    // Damage may be found only after part of the picture has been read. The output must still be
    // empty, so nothing may be sent before the picture is known to be whole, and no page may be
    // counted.
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("ERROR: the picture \"bad.mac\" is damaged"), std::string::npos);
    EXPECT_EQ(result.err.find("PAGE:"), std::string::npos);
  }
}

// zov prints what there is of a picture whose scan lines end early; the print server prints
// nothing of it, and says why.
TEST_F(PictureFilter, APictureCutShortSendsNothing) {
  std::string packed = picprint::testing::pack_rows(picprint::testing::pattern_rows(720));
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The first case has 20 of 720 rows, each of them complete, so only the number of rows gives it
  // away. The second loses the last 3 packed bytes, so its last row starts but does not finish.
  const Case cases[] = {
      {"97% of the rows missing", picprint::testing::bare_picture(picprint::testing::pack_rows(
                                      picprint::testing::pattern_rows(20)))},
      {"the last row cut inside a literal run",
       picprint::testing::transferred_picture(packed.substr(0, packed.size() - 3), "Cut")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run(PICTURE_FILTER, "cut.mac", "1", "", file("cut.mac", c.bytes));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("ERROR: the picture \"cut.mac\" is cut short: it ends before its "
                              "last scan line; nothing was printed\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("PAGE:"), std::string::npos);
  }
}

// The framed picture must lie wholly in the sheet's printable area, which depends on the
// resolution and the paper; an offset that puts any of it off is refused, nothing sent.
TEST_F(PictureFilter, OffsetsOffThePrintableAreaAreRefused) {
  // `fits` decides all that is checked for a case: the exit code, whether there is output, whether
  // a page is counted and whether the reason is in the log.
  struct Case {
    const char* name;
    std::string options;
    bool fits;
  };
  // At 100 dpi the framed picture is 5.92 inches wide and Letter allows offsets up to 2.08, 8.00
  // inches together, so 2.09 is too far. At 300 dpi it is about a third as wide, and 6 + 2 still
  // fits. A4 is narrower and has no room for 2.0 + 5.92. For a paper it does not know, the filter
  // uses A4's width, so it refuses an offset that might have fitted.
  const Case cases[] = {
      {"past the sheet's right edge", "OffsetX=9", false},
      {"left of the printable area", "OffsetX=-0.5", false},
      {"below the sheet", "OffsetY=4", false},
      {"the widest offset of the queue, on Letter", "OffsetX=2.0 OffsetY=2.0", true},
      {"the same on the narrower A4", "OffsetX=2.0 PageSize=A4", false},
      {"at the right edge, on Letter", "OffsetX=2.08", true},
      {"a hundredth past it", "OffsetX=2.09", false},
      {"a small picture far right", "PictureResolution=300 OffsetX=6 OffsetY=7.5", true},
      {"an unknown paper: A4's width", "OffsetX=2.0 PageSize=Tabloid", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run(PICTURE_FILTER, "p", "1", c.options, picture_);
    EXPECT_EQ(result.exit_code, c.fits ? 0 : 1) << result.err;
    EXPECT_EQ(result.out.empty(), !c.fits);
    EXPECT_EQ(result.err.find("PAGE:") != std::string::npos, c.fits) << result.err;
    if (!c.fits) {
      EXPECT_NE(result.err.find("put it off the printable area of the sheet"), std::string::npos)
          << result.err;
    }
  }
  auto refused = run(PICTURE_FILTER, "p", "1", "OffsetX=9", picture_);
  // The complete message is checked once. It names both offsets although the job gave only one, as
  // either could be the cause, and it gives the range for this paper and resolution, so a user can
  // choose a value that fits.
  EXPECT_EQ(refused.err,
            "ERROR: the picture \"p\": OffsetX=9 and OffsetY=0.5 put it off the printable area "
            "of the sheet (Letter): at 100 dpi the framed picture is 5.92 by 7.36 inches, and it "
            "fits with OffsetX from 0 to 2.08 and OffsetY from 0 to 2.97; nothing was printed\n");
  // Beyond what the printer's command can hold, the offset is still quoted as asked.
  auto far = run(PICTURE_FILTER, "p", "1", "OffsetX=99 OffsetY=-60", picture_);
  EXPECT_NE(far.err.find("OffsetX=99 and OffsetY=-60 put it off"), std::string::npos) << far.err;
}

// A refusal quotes the offsets as the job wrote them: a hundredth past the edge is not shown as
// the last offset that fits.
TEST_F(PictureFilter, RefusedOffsetsAreQuotedAsTheJobGaveThem) {
  struct Case {
    std::string options;
    std::string ppd_defaults;
    const char* quoted;
  };
  // The text of each offset is kept as written: ".25" gets no leading zero, "+2.1" keeps its sign,
  // and 2.0851 is not cut to 2.08, which would look like an offset that fits. An offset that the
  // job leaves out is quoted from the queue, else as the default, 1.125 or 0.5.
  const Case cases[] = {
      {"OffsetX=2.09", "", "OffsetX=2.09 and OffsetY=0.5 put it off"},
      {"OffsetX=2.0851 OffsetY=.25", "", "OffsetX=2.0851 and OffsetY=.25 put it off"},
      {"OffsetY=2.98", "", "OffsetX=1.125 and OffsetY=2.98 put it off"},
      {"OffsetX=+2.1", "*DefaultOffsetY: 1.0\n", "OffsetX=+2.1 and OffsetY=1.0 put it off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    std::vector<std::string> settings;
    if (!c.ppd_defaults.empty()) settings.push_back("PPD=" + file("q.ppd", c.ppd_defaults));
    auto result = run(PICTURE_FILTER, "p", "1", c.options, picture_, "", settings);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find(c.quoted), std::string::npos) << result.err;
  }
}

// An offset that is no number would put the picture at the sheet's corner: refused instead.
TEST_F(PictureFilter, OffsetsThatAreNoNumberAreRefused) {
  // Four ways to be no number: letters, digits with something behind them, nothing at all, and
  // "nan", which the C library's number parsing accepts and which would make range comparisons
  // false.
  for (const char* options : {"OffsetX=abc", "OffsetX=1x", "OffsetY=", "OffsetY=nan"}) {
    SCOPED_TRACE(options);
    auto result = run(PICTURE_FILTER, "p", "1", options, picture_);
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_TRUE(result.out.empty());
    std::string option(options);
    EXPECT_EQ(result.err, "ERROR: the picture \"p\": " + option +
                              " is no number of inches; nothing was printed\n");
  }
}

// The options of a PPD and the choices of each, as "*OpenUI *Name/Text: PickOne" and the
// "*Name Choice/Text: ..." lines up to "*CloseUI" give them; PageRegion, which follows PageSize,
// left out. Boolean options are marked so.
struct PpdOption {
  std::string name;
  bool boolean;
  std::vector<std::string> choices;
};
// Reads a PPD line by line, with `open` as its only state. Choice lines count only between an
// option's OpenUI and CloseUI and only when they begin with that option's name, so *Default lines
// and other keywords are passed over.
std::vector<PpdOption> ppd_options(const std::string& ppd) {
  std::vector<PpdOption> options;
  std::istringstream lines(ppd);
  std::string line;
  PpdOption* open = nullptr;
  while (std::getline(lines, line)) {
    if (line.starts_with("*OpenUI *")) {
      // The name starts after the 9 characters of "*OpenUI *" and ends at the slash before its
      // text or at the colon. "*OpenUI *PageSize/Media Size: PickOne" gives "PageSize".
      std::string name = line.substr(9, line.find_first_of("/:", 9) - 9);
      options.push_back({name, line.ends_with("Boolean"), {}});
      // Points into the vector, which may move its elements when it grows. That is harmless
      // because the pointer is set anew right after each push_back and is not used in between.
      open = &options.back();
    } else if (line.starts_with("*CloseUI")) {
      open = nullptr;
    } else if (open && line.starts_with("*" + open->name + " ")) {
      // Skips the asterisk, the name and the blank: for PageSize that is 8 + 2 = 10, where
      // "Letter" begins in "*PageSize Letter/US Letter: ...".
      std::size_t start = open->name.size() + 2;
      open->choices.push_back(line.substr(start, line.find_first_of("/:", start) - start));
    }
  }
  // PageRegion offers the papers of PageSize a second time. Left in, it would multiply the number
  // of runs and pair each paper with contradictory ones.
  std::erase_if(options, [](const PpdOption& option) { return option.name == "PageRegion"; });
  return options;
}

// Every choice that a queue's PPD offers prints: each PickOne choice with every choice of the
// others (the paper, the resolution and the offsets go together), each Boolean one alone.
TEST_F(PictureFilter, EveryChoiceOfTheQueuesPpdsPrints) {
#ifndef PPD_DIR
  // PPD_DIR is set when the tests are built. Without it there is nothing to read, and the test is
  // reported as skipped, not as passed.
  GTEST_SKIP() << "no PPD compiler here: no PPDs built";
#else
  struct Queue {
    const char* ppd;
    const char* filter;
    std::string job;
  };
  // Each queue is run with a job that its filter can print. The PDF queue's PPD goes with the
  // listing filter here, so its choices are tested as listing options without any PDF being drawn.
  const Queue queues[] = {
      {"laserkit-twoup.ppd", LISTING_FILTER, file("prog.c", lines(130))},
      {"laserkit-markers.ppd", MARKER_FILTER, file("letter.mrk", "|B|Dear reader|B|\n")},
      {"laserkit-zov.ppd", PICTURE_FILTER, picture_},
      {"laserkit-pdf.ppd", LISTING_FILTER, file("notes.txt", lines(130))},
  };
  for (const Queue& queue : queues) {
    SCOPED_TRACE(queue.ppd);
    const std::string ppd = std::string(PPD_DIR) + "/" + queue.ppd;
    std::vector<PpdOption> options = ppd_options(read_file(ppd));
    ASSERT_FALSE(options.empty());
    std::vector<std::string> jobs;
    // Starts with one empty combination, not with none: the loop extends what is already there,
    // and an empty list would stay empty. If a PPD has no PickOne options, this entry remains and
    // runs the queue on its defaults.
    std::vector<std::string> crossed{""};
    for (const PpdOption& option : options) {
      ASSERT_FALSE(option.choices.empty()) << option.name;
      if (option.boolean) {
        // With a Boolean choice, the other options are left to the PPD's defaults, which the
        // filter reads through PPD=. Crossing these as well would double the runs for each one.
        for (const std::string& choice : option.choices) jobs.push_back(option.name + "=" + choice);
        continue;
      }
      // One step of the product: each combination so far is extended by each choice of this
      // option. Options with 3 and 2 choices give 3, then 6 combinations.
      std::vector<std::string> next;
      for (const std::string& before : crossed) {
        for (const std::string& choice : option.choices)
          next.push_back(before + " " + option.name + "=" + choice);
      }
      crossed = std::move(next);
    }
    jobs.insert(jobs.end(), crossed.begin(), crossed.end());
    for (const std::string& options_of_job : jobs) {
      SCOPED_TRACE(options_of_job);
      auto result = run(queue.filter, "job", "1", options_of_job, queue.job, "", {"PPD=" + ppd});
      EXPECT_EQ(result.exit_code, 0) << result.err;
      EXPECT_FALSE(result.out.empty());
      EXPECT_EQ(result.err.find("ERROR:"), std::string::npos) << result.err;
      // A warning fails the case too, since it could mean that a choice from the queue's own list
      // was replaced or ignored although the job printed.
      EXPECT_EQ(result.err.find("WARNING:"), std::string::npos) << result.err;
    }
  }
#endif
}

// PCL jobs for a printer that takes PDF: pclrender draws them, and only a whole PDF is sent.
class PdfFilter : public Filters {
 protected:
  // Runs the PDF filter with the drawing program named in its environment, by default the one
  // built with the tests. Another path lets a test see what happens when that program fails or
  // does not exist.
  platform::testing::ProgramRun convert(const std::string& options,
                                        const std::optional<std::string>& job,
                                        const std::string& input = "",
                                        const std::string& program = PCLRENDER) {
    return run(PDF_FILTER, "job", "1", options, job, input, {"LASERKIT_PCLRENDER=" + program});
  }
  // Looks for the filter's working folder by the start of its name, in the TMPDIR that the filter
  // was given. It serves both ways: after a run it shows that the filter tidied up, and during one
  // that work has begun.
  bool no_folder_left() {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      if (entry.path().filename().string().starts_with("laserkit-pdf-")) return false;
    }
    return true;
  }
};

TEST_F(PdfFilter, AJobBecomesAPdfOnTheQueuesPaper) {
  const std::string job =
      "\x1b"
      "Eone sheet\r\n\f";
  struct Case {
    const char* name;
    std::string options;
    std::string ppd_defaults;
    const char* media_box;
  };
  // The boxes are in points, 72 to the inch: Letter is 8.5 by 11 inches, 612 by 792, and Legal's
  // 14 inches are 1008. A4's 210 mm come to about 595.28, so only the whole number is compared.
  const Case cases[] = {
      {"Letter when nothing says", "", "", "/MediaBox [ 0 0 612 792 ]"},
      {"the queue's A4", "", "*DefaultPageSize: A4\n", "/MediaBox [ 0 0 595"},
      {"the job's Legal over the queue", "PageSize=Legal", "*DefaultPageSize: A4\n",
       "/MediaBox [ 0 0 612 1008 ]"},
      {"a PWG media name", "media=iso_a4_210x297mm", "", "/MediaBox [ 0 0 595"},
      {"the job's media over the queue's PageSize", "media=Legal", "*DefaultPageSize: A4\n",
       "/MediaBox [ 0 0 612 1008 ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> settings{std::string("LASERKIT_PCLRENDER=") + PCLRENDER};
    if (!c.ppd_defaults.empty()) settings.push_back("PPD=" + file("q.ppd", c.ppd_defaults));
    auto result = run(PDF_FILTER, "prog.c", "1", c.options, file("job.pcl", job), "", settings);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("%PDF-")) << result.out.substr(0, 40);
    EXPECT_TRUE(result.out.ends_with("%%EOF\n"));
    EXPECT_NE(result.out.find(c.media_box), std::string::npos);
    // The first and the last match being at the same place means there is no second page: the form
    // feed at the end of the job must not add an empty sheet.
    EXPECT_EQ(result.out.find("/Type /Page %"), result.out.rfind("/Type /Page %")) << "one sheet";
  }
  // On standard input, as a later filter of a chain gets it.
  auto piped = convert("", std::nullopt, twoup_listing(lines(70), "prog.c"));
  EXPECT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_TRUE(piped.out.starts_with("%PDF-"));
  EXPECT_TRUE(no_folder_left());
}

TEST_F(PdfFilter, AJobThatCannotBeDrawnSendsNothing) {
  struct Case {
    const char* name;
    std::string job;
    std::string program;
    const char* message;
  };
  // Three different failures: the drawing succeeds but has no sheet, the program runs and ends
  // with status 1, and the program cannot be started. Each has its own message, and each must
  // leave neither output nor folder behind.
  const Case cases[] = {
      {"no sheet", "", PCLRENDER, "ERROR: the PCL job prints no sheet; nothing was printed\n"},
      {"pclrender refuses it", "x", "/bin/false",
       "ERROR: the PCL job could not be drawn as a PDF (/bin/false ended with status 1); nothing "
       "was printed\n"},
      {"no pclrender", "x", "/nonexistent/pclrender",
       "ERROR: /nonexistent/pclrender could not be run (set LASERKIT_PCLRENDER)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = convert("", file("job.pcl", c.job), "", c.program);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_TRUE(no_folder_left());
  }
}

// A cancelled job: the scheduler's SIGTERM ends pclrender too, and its folder goes.
TEST_F(PdfFilter, ACancelledJobEndsItsDrawingAndLeavesNothing) {
  // Started without waiting for its end, because the test needs the process id and must act while
  // the job is under way. There is no file argument, so the filter reads the job from the open
  // pipe.
  platform::testing::StartedProgram filter(
      PDF_FILTER, {"7", "someone", "job", "1", ""}, dir_.path(),
      {"TMPDIR=" + dir_.path().string(), std::string("LASERKIT_PCLRENDER=") + PCLRENDER});
  // The input is not closed after this, so the job stays incomplete and the drawing has to wait
  // for more. Closing it would let the job finish before the signal.
  filter.write(
      "\x1b"
      "Epart of a job, the rest to come");
  // Waits for the folder to appear, up to 500 times 10 ms, or 5 seconds. A signal sent before that
  // would find nothing to clean up, and the test would pass without testing anything.
  for (int wait = 0; wait < 500 && no_folder_left(); ++wait) ::usleep(10 * 1000);
  ASSERT_FALSE(no_folder_left()) << "the filter made no folder";
  ::usleep(100 * 1000);  // pclrender is reading the job
  ::kill(filter.pid(), SIGTERM);
  auto result = filter.finish();
  // -1 stands for a process ended by a signal. A filter that caught SIGTERM, tidied up and then
  // left by a normal exit would give a status of its own and fail here.
  EXPECT_EQ(result.exit_code, -1) << "ended by the signal";
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(no_folder_left());
}

TEST_F(Filters, BadCommandLinesAndInputsFail) {
  // The arguments are given in full, because run() supplies a complete and valid set, and these
  // cases need too few, too many or bad ones.
  struct Case {
    const char* name;
    const char* filter;
    std::vector<std::string> arguments;
    const char* message;
  };
  // Five or six arguments are accepted, so four and seven are tried. A copy count must be a number
  // and at least 1. A folder can be opened like a file on Unix and fails only when it is read, so
  // that case checks the reading step as well as the opening.
  const Case cases[] = {
      {"too few", LISTING_FILTER, {"1", "u", "t", "1"}, "ERROR: laserkit-twoup: needs job-id"},
      {"too many",
       MARKER_FILTER,
       {"1", "u", "t", "1", "", "f", "g"},
       "ERROR: laserkit-markers: needs"},
      {"no copies", PICTURE_FILTER, {"1", "u", "t", "x", ""}, "ERROR: laserkit-zov: copies \"x\""},
      {"zero copies", LISTING_FILTER, {"1", "u", "t", "0", ""}, "ERROR: laserkit-twoup: copies"},
      {"missing file",
       LISTING_FILTER,
       {"1", "u", "t", "1", "", "/nonexistent/f"},
       "ERROR: cannot read the job: /nonexistent/f: No such file"},
      {"a folder as the job",
       LISTING_FILTER,
       {"1", "u", "t", "1", "", "."},
       "ERROR: cannot read the job: .: Is a directory"},
      {"missing picture",
       PICTURE_FILTER,
       {"1", "u", "t", "1", "", "/nonexistent/f"},
       "ERROR: cannot read the picture: /nonexistent/f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run_program(c.filter, c.arguments, dir_.path());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

// Asked by a person: usage and version on standard output, and nothing else done.
TEST_F(Filters, HelpAndVersionAnswerOnStandardOutput) {
  // A single argument would otherwise be a bad command line, so these two words have to be
  // recognised before the arguments are counted. An empty error output for --help shows that no
  // usage error was logged as well.
  for (const char* filter : {LISTING_FILTER, MARKER_FILTER, PICTURE_FILTER, PDF_FILTER}) {
    SCOPED_TRACE(filter);
    auto help = run_program(filter, {"--help"}, dir_.path());
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: laserkit-")) << help.out;
    EXPECT_EQ(help.err, "");
    auto version = run_program(filter, {"--version"}, dir_.path());
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_NE(version.out.find("(laserkit) "), std::string::npos) << version.out;
  }
}

TEST_F(Filters, APrinterThatTakesNothingFailsTheJob) {
  std::string text = file("big.txt", lines(30000));
  for (const char* filter : {LISTING_FILTER, MARKER_FILTER}) {
    SCOPED_TRACE(filter);
    // Every write to /dev/full fails for lack of space. The shell does the redirection, because
    // run_program() collects standard output itself. The job is read and converted without
    // trouble, so the exit code 1 can come only from checking that the output was really written.
    auto result =
        run_program("/bin/sh", {"-c", std::string(filter) + " 1 u t 1 '' " + text + " >/dev/full"},
                    dir_.path());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(
        result.err.find("ERROR: cannot send the job to the printer: standard output: No space"),
        std::string::npos)
        << result.err;
  }
}

}  // namespace
}  // namespace cups
