#include "twoup/page_formatter.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "platform/visible_text.h"
#include "testsupport/test_support.h"

namespace twoup {
namespace {

// header() spells this date and time out as text, so the two must change together.
const platform::FixedClock kClock({1987, 6, 15, 9, 5, 0, 0});

// Makes a new formatter for the one input, with default options and the fast kernel, so nothing
// carries over from an earlier listing. A text-mode printer turns each LF into CR LF; a binary one
// keeps the LF alone.
std::string list(platform::InputStream& input, platform::StreamMode printer_mode,
                 std::string_view name = "A:\\F") {
  platform::MemoryOutput printer(printer_mode);
  PageFormatter(printer, kClock).list_file(input, name);
  printer.flush();
  return std::string(printer.text());
}

// What the printer receives, CR LF for every line end included.
std::string listing(const std::string& file, std::string_view name = "A:\\F") {
  auto input = platform::InputStream::from_bytes(file, platform::StreamMode::text);
  return list(*input, platform::StreamMode::text, name);
}

// The same, read from a file: a file's encoding is told by reading it on and seeking back.
std::string file_listing(const std::string& file, std::string_view name = "A:\\F") {
  int fd = ::memfd_create("listing", 0);
  // A failure gives an empty string, which equals no listing: even an empty file prints a header
  // and a form feed.
  if (fd < 0 || ::write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size()))
    return "";
  // Opening the descriptor by its path gives the stream a file position of its own, at the start,
  // although the write left that of `fd` at the end. The open stream also keeps the file alive
  // once `fd` is closed.
  auto input = platform::InputStream::open("/proc/self/fd/" + std::to_string(fd),
                                           platform::StreamMode::text);
  ::close(fd);
  if (!input) return "";
  return list(**input, platform::StreamMode::text, name);
}

// Pads a short name to the 40 columns of its field and leaves a longer one alone, so a test of a
// long name passes the shortened form it expects. Numbers below 100 get leading zeros, and 1000 is
// written whole. The second line end is the blank line under the header.
std::string header(int page, std::string_view name = "A:\\F") {
  std::string padded(name);
  if (padded.size() < 40) padded.resize(40, ' ');
  char number[16];
  std::snprintf(number, sizeof number, "%03d", page);
  return "File: " + padded + "06/15/1987   09:05  --  Page: " + number + "\r\n\r\n";
}

// Row 0, right margin 85 and left margin 5, then a CR that takes the cursor to the new left
// margin. The right page has the same width further over: 171 - 91 = 85 - 5 = 80.
const std::string kLeft = "\x1b&a0r85m5L\r";
const std::string kRight = "\x1b&a0r171m91L\r";

std::string separator() {
  std::string bars = "\x1b&a0r90m88L\r|";
  // One bar and 67 more make 68 rows: the header line, the blank line below it and the 66 lines of
  // text. The formatter writes this after the left page's text and before the right page's
  // positioning, so it is expected only where a right page follows.
  for (int i = 0; i < 67; ++i) bars += "\r\n|";
  return bars;
}

// `count` numbered short lines, each with its line end.
std::string lines(int count, int first = 1) {
  std::string text;
  // Every line ends in LF, the last one too, so lines(66) completes a page; a count of 0 gives an
  // empty string.
  for (int i = first; i < first + count; ++i) text += "l" + std::to_string(i) + "\n";
  return text;
}

// What those lines print as on a page: the page's last line end is never written.
std::string printed_lines(int count, int first = 1, bool page_full = false) {
  std::string text;
  for (int i = first; i < first + count; ++i) {
    text += "l" + std::to_string(i);
    // With `page_full` the last line is the page's 66th: its LF is read and completes the page,
    // but a separator or a form feed follows in the output instead of a line end.
    if (!(page_full && i == first + count - 1)) text += "\r\n";
  }
  return text;
}

TEST(PageFormatter, LaysOutSheets) {
  const std::string x80(80, 'x');
  const std::string y75(75, 'y');
  struct Case {
    const char* name;
    std::string file;
    std::string printed;
  };
  // A page takes 66 lines of 80 columns, and the mark "---->" uses 5 of a continuation line, which
  // leaves 75. Tab stops count from the line's left edge: at column 78 the next stop is 80, so 2
  // blanks are written and z goes below. On a full line the continuation begins first, so the tab
  // runs from column 5 to 10. The 66th line end, like a form feed, completes its page before the
  // end of the input is seen, hence the pages with a header alone.
  const Case cases[] = {
      {"empty file: one sheet with the left header only", "", kLeft + header(1) + "\f"},
      {"two short lines", "one\r\ntwo\r\n", kLeft + header(1) + "one\r\ntwo\r\n" + "\f"},
      {"80 columns fit on one line", x80 + "\nz", kLeft + header(1) + x80 + "\r\nz\f"},
      {"the 81st column goes on a continuation line", x80 + "z",
       kLeft + header(1) + x80 + "\r\n---->z\f"},
      {"a continuation line holds 75 more", x80 + y75 + "w",
       kLeft + header(1) + x80 + "\r\n---->" + y75 + "\r\n---->w\f"},
      {"tabs stop every 5 columns", "\tA\n12\tB\n", kLeft + header(1) + "     A\r\n12   B\r\n\f"},
      {"a tab at column 78 gives 2 blanks", std::string(78, 'x') + "\tz",
       kLeft + header(1) + std::string(78, 'x') + "  \r\n---->z\f"},
      {"a tab on a full line starts a continuation first", x80 + "\tz",
       kLeft + header(1) + x80 + "\r\n---->     z\f"},
      {"control z ends the file",
       std::string("ab\x1a"
                   "cd"),
       kLeft + header(1) + "ab\f"},
      {"byte FF is a column like any other", "ab\xff" + std::string(76, 'x') + "\xff\xff",
       kLeft + header(1) + "ab\xff" + std::string(76, 'x') + "\xff\r\n---->\xff\f"},
      {"escape and other control bytes are columns", "\x1b\x01" + std::string(78, 'x') + "z",
       kLeft + header(1) + "\x1b\x01" + std::string(78, 'x') + "\r\n---->z\f"},
      {"a form feed moves to the right page", "left\fright",
       kLeft + header(1) + "left" + separator() + kRight + header(2) + "right\f"},
      {"a form feed on the right page ends the sheet", "a\fb\fc",
       kLeft + header(1) + "a" + separator() + kRight + header(2) + "b\f" + kLeft + header(3) +
           "c\f"},
      {"a final form feed gives a header-only page", "a\f",
       kLeft + header(1) + "a" + separator() + kRight + header(2) + "\f"},
      {"a full page ending the file gives a header-only right page", lines(66),
       kLeft + header(1) + printed_lines(66, 1, true) + separator() + kRight + header(2) + "\f"},
      {"the 67th line starts the right page", lines(67),
       kLeft + header(1) + printed_lines(66, 1, true) + separator() + kRight + header(2) +
           printed_lines(1, 67) + "\f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(listing(c.file), c.printed);
  }
}

TEST(PageFormatter, ALineBrokenOnTheLastRowContinuesBelowTheNextHeader) {
  // The 80 x's fill row 66, so the t of "tail" needs a row that this page lacks. The break is
  // remembered over the page change, and the mark comes after the next header.
  std::string file = lines(65) + std::string(80, 'x') + "tail\n";
  EXPECT_EQ(listing(file), kLeft + header(1) + printed_lines(65) + std::string(80, 'x') +
                               separator() + kRight + header(2) + "---->tail\r\n\f");
}

TEST(PageFormatter, SheetsAlternateLeftAndRightWithRunningPageNumbers) {
  // 198 lines fill three pages exactly, and the last line end completes the third, so a fourth
  // page follows with a header and no text. Page 3 begins a new sheet, hence the form feed between
  // it and page 2.
  std::string printed = listing(lines(66 * 3));
  std::string expected = kLeft + header(1) + printed_lines(66, 1, true) + separator() + kRight +
                         header(2) + printed_lines(66, 67, true) + "\f" + kLeft + header(3) +
                         printed_lines(66, 133, true) + separator() + kRight + header(4) + "\f";
  EXPECT_EQ(printed, expected);
}

// Tabs, line ends, long lines broken over page edges, form feeds.
std::string mixed_text(std::size_t size) {
  std::string text;
  // 37 and 170 share no factor, so the run lengths go through every value from 0 to 169. With two
  // tabs in front, a run of 169 reaches 179 columns, that is 80 + 75 + 24 on three lines. The text
  // is ASCII and holds no 1Ah, which the test of binary streams relies on when it expects the end
  // at text.size(). It may run past `size` by part of the last piece.
  for (int i = 0; text.size() < size; ++i) {
    text.append(static_cast<std::size_t>(i % 3), '\t');
    text.append(static_cast<std::size_t>(i * 37 % 170), static_cast<char>('a' + i % 26));
    text += i % 11 == 0 ? "\tz\r\n" : i % 97 == 0 ? "\f" : "\n";
  }
  return text;
}

TEST(PageFormatter, AFileReadABufferAtATimeListsAsInMemory) {
  // More than four times the 64 KiB that a file stream reads at once, so that lines, tabs and page
  // ends meet the edges of several buffers.
  const std::string file = mixed_text(300000);
  platform::testing::TempDir dir;
  platform::testing::write_file(dir.file("f"), file);
  auto input = platform::InputStream::open(dir.file("f"), platform::StreamMode::text);
  ASSERT_TRUE(input);
  const std::string read = list(**input, platform::StreamMode::text);
  const std::string in_memory = listing(file);
  // Finds the place of the first difference, so that a failure reports an offset instead of two
  // long strings. The search stops at the end of the shorter string, so a listing that is cut
  // short would pass it; the comparison of sizes below catches that.
  auto [at, _] = std::mismatch(read.begin(), read.end(), in_memory.begin(), in_memory.end());
  EXPECT_EQ(at, read.end()) << "first difference at byte " << at - read.begin();
  EXPECT_EQ(read.size(), in_memory.size());
}

TEST(PageFormatter, ABinaryStreamListsAsTextUpToItsFirstControlZ) {
  const std::string text = mixed_text(200000);  // CR LF line ends among the rest
  struct Case {
    const char* name;
    std::string file;
    std::optional<PageFormatter::TextEnd> text_end;
  };
  // The offset counts the bytes of the file as stored, CR included, so it is the size of the text
  // before the 1Ah. In the third case "\r\n\x1a" adds 3 bytes to the text repeated after it. In
  // the last, "caf" and a two-byte character make the offset 5, and the FFh behind the 1Ah must
  // not keep the text from being taken as UTF-8.
  const Case cases[] = {
      {"without a 1Ah", text, std::nullopt},
      {"a 1Ah at the very end", text + "\x1a", PageFormatter::TextEnd{text.size(), 0}},
      {"a 1Ah with more after it", text + "\x1a\r\n\x1a" + text,
       PageFormatter::TextEnd{text.size(), 3 + text.size()}},
      {"UTF-8 up to a 1Ah, whatever follows", "caf\xc3\xa9\x1a\xff", PageFormatter::TextEnd{5, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text as a text-mode stream sees it.
    std::string as_text = c.file.substr(0, c.file.find('\x1a'));
    // Where there was no 1Ah, find() gave npos and substr() kept the whole text. Taking the CRs
    // out here gives the reference listing the same text that the formatter must get from the raw
    // bytes by itself.
    std::erase(as_text, '\r');
    for (bool from_file : {false, true}) {
      SCOPED_TRACE(from_file ? "from a file" : "in memory");
      platform::testing::TempDir dir;
      platform::testing::write_file(dir.file("f"), c.file);
      auto opened = platform::InputStream::open(dir.file("f"), platform::StreamMode::binary);
      ASSERT_TRUE(opened);
      auto input = from_file
                       ? std::move(*opened)
                       : platform::InputStream::from_bytes(c.file, platform::StreamMode::binary);
      platform::MemoryOutput printer(platform::StreamMode::text);
      PageFormatter formatter(printer, kClock);
      formatter.list_file(*input, "A:\\F");
      printer.flush();
      EXPECT_EQ(std::string(printer.text()), file_listing(as_text));
      // An ASSERT, because the comparisons below read through the optional and must not run when
      // it is empty.
      ASSERT_EQ(formatter.text_end().has_value(), c.text_end.has_value());
      if (c.text_end) {
        EXPECT_EQ(formatter.text_end()->offset, c.text_end->offset);
        EXPECT_EQ(formatter.text_end()->bytes_after, c.text_end->bytes_after);
      }
    }
  }
}

TEST(PageFormatter, LineEndsAreThoseOfThePrinterStream) {
  const std::string file = mixed_text(20000);
  auto input = platform::InputStream::from_bytes(file, platform::StreamMode::text);
  std::string expected = listing(file);
  // Erasing the CR leaves `at` on the LF, so the search goes on without a step forward, and it
  // ends because each round removes one pair. The CRs that close the positioning strings have no
  // LF after them and stay, since the formatter writes those itself.
  for (std::size_t at = 0; (at = expected.find("\r\n", at)) != std::string::npos;) {
    expected.erase(at, 1);
  }
  EXPECT_EQ(list(*input, platform::StreamMode::binary), expected);
}

TEST(PageFormatter, LongNamesAreShortenedAndLargePageNumbersWrittenWhole) {
  // 11 + 59 + 3 = 73 columns, too many for the field. The header keeps the last 36, which are 33
  // n's and "end", behind "...". That makes 39, and a blank fills the 40th column.
  std::string name = "/home/user/" + std::string(59, 'n') + "end";
  std::string printed = listing("", name);
  EXPECT_EQ(printed, kLeft + "File: ..." + std::string(33, 'n') +
                         "end 06/15/1987   09:05  --  Page: 001\r\n\r\n\f");

  // Each form feed completes a page and the end of the input finds one more begun, so 1001 of them
  // give 1002 pages.
  std::string many(1001, '\f');
  printed = listing(many);
  EXPECT_NE(printed.find("Page: 1000\r\n"), std::string::npos);
  EXPECT_NE(printed.find("Page: 1002\r\n"), std::string::npos);
}

// The clock is read once, as the job begins: every header of every file shows that time, and
// no page costs a reading of the clock.
TEST(PageFormatter, HeadersShowTheTimeTheJobBegan) {
  // Gives a later minute at each reading, so a second reading would print 23:59 in some header.
  // The members are mutable because now() is const.
  class Ticking : public platform::Clock {
   public:
    platform::DateTime now() const override {
      ++readings;
      return {2001, 12, 31, 23, minute++, 0, 0};
    }
    mutable int minute = 58;
    mutable int readings = 0;
  } clock;
  platform::MemoryOutput printer(platform::StreamMode::text);
  PageFormatter formatter(printer, clock);
  // One formatter lists both files. The search for pages 001 and 002 can be met by the first file
  // alone; it is the absence of 23:59 and the count of readings that cover the second.
  for (const char* file : {"a\fb", "c"}) {
    auto input = platform::InputStream::from_bytes(file, platform::StreamMode::text);
    formatter.list_file(*input, "n");
  }
  printer.flush();
  std::string printed(printer.text());
  for (const char* page : {"001", "002"}) {
    EXPECT_NE(printed.find("12/31/2001   23:58  --  Page: " + std::string(page)),
              std::string::npos);
  }
  EXPECT_EQ(printed.find("23:59"), std::string::npos);
  EXPECT_EQ(clock.readings, 1);
}

// A file of `count` copies of `text`.
std::string repeated(std::string_view text, std::size_t count) {
  std::string file;
  for (std::size_t i = 0; i < count; ++i) file += text;
  return file;
}

TEST(PageFormatter, UtfEightTextIsPrintedInPc8ACharacterAColumn) {
  const std::string e_acute = "\xc3\xa9";  // 82h in PC-8
  const std::string select = "\x1b(10U";
  const std::string restore(kRestoreFont);
  struct Case {
    const char* name;
    std::string file;
    std::string printed;
  };
  // The whole text is judged before any of it prints, so one bad sequence, even at the very end,
  // sends everything as bytes, with no selection and no restoring. Otherwise the set is selected
  // once, just before the first character beyond ASCII, and given up after the last form feed. A
  // byte order mark counts as that first character although it prints nothing, which puts the
  // selection before "ok". Columns count characters: after one accented letter a tab writes 4
  // blanks, not 3.
  const Case cases[] = {
      {"PC-8 is selected before the first character beyond ASCII", "caf" + e_acute + "\n",
       kLeft + header(1) + "caf" + select + "\x82\r\n\f" + restore},
      {"80 accented letters fill one line", repeated(e_acute, 81),
       kLeft + header(1) + select + std::string(80, '\x82') + "\r\n---->\x82\f" + restore},
      {"a character the set lacks is a question mark", "\xe2\x89\xa0\xf0\x9f\x98\x80|",
       kLeft + header(1) + select + "??|\f" + restore},
      {"look-alikes for quotes, dashes and no-break space",
       "\xe2\x80\x9cq\xe2\x80\x9d \xe2\x80\x93\xc2\xa0\xe2\x80\x99",
       kLeft + header(1) + select + "\"q\" - '\f" + restore},
      {"control characters of the set's picture are not sent", "\xe2\x98\xba\xe2\x8c\x82",
       kLeft + header(1) + select + "??\f" + restore},
      {"tabs count characters, not bytes", e_acute + "\tx",
       kLeft + header(1) + select + "\x82    x\f" + restore},
      {"a byte order mark takes no column", "\xef\xbb\xbfok\xc3\xa9",
       kLeft + header(1) + select + "ok\x82\f" + restore},
      {"a form feed and control z act as in any file", e_acute + "\f" + e_acute + "\x1a" + e_acute,
       kLeft + header(1) + select + "\x82" + separator() + kRight + header(2) + "\x82\f" + restore},
      {"a final form feed gives a header-only page", e_acute + "\f",
       kLeft + header(1) + select + "\x82" + separator() + kRight + header(2) + "\f" + restore},
      {"DOS text in PC-8 is no UTF-8: its bytes as they are", "caf\x82 \xb3\n",
       kLeft + header(1) + "caf\x82 \xb3\r\n\f"},
      {"invalid UTF-8 late in the file keeps all of it bytes", e_acute + "ok\xc3(",
       kLeft + header(1) + e_acute + "ok\xc3(\f"},
      {"overlong forms and surrogates are no UTF-8", "\xc0\xaf\xed\xa0\x80",
       kLeft + header(1) + "\xc0\xaf\xed\xa0\x80\f"},
      {"a sequence cut short by the end is no UTF-8", "ok\xe2\x82",
       kLeft + header(1) + "ok\xe2\x82\f"},
      {"byte FF is no UTF-8: the file goes as its bytes", e_acute + "\xff" + "more",
       kLeft + header(1) + e_acute + "\xffmore\f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(file_listing(c.file), c.printed);
    EXPECT_EQ(listing(c.file), c.printed);  // in memory, where the stream cannot go back
  }
}

TEST(PageFormatter, UtfEightPrintsInTheFirstSetThatHasItsCharacters) {
  const std::string windows_1252 = "\x1b(19U";
  const std::string restore(kRestoreFont);
  struct Case {
    const char* name;
    std::string file_name;
    std::string file;
    std::string printed;
  };
  // PC-8 is kept unless Windows 1252 shows more of the characters. In the second case neither set
  // has the first character, so the other one decides, and PC-8 lacks it. In the third the text is
  // plain ASCII and the euro sign in the name decides; the selection then comes before the first
  // header, which has to show it.
  const Case cases[] = {
      {"the euro sign and the OE ligature, which PC-8 lacks", "A:\\F",
       "5 \xe2\x82\xac, \xe2\x80\x9cquoted\xe2\x80\x9d, \xc5\x92uvre\n",
       kLeft + header(1) + "5 " + windows_1252 + "\x80, \x93quoted\x94, \x8cuvre\r\n\f" + restore},
      {"a character no set has counts against none", "A:\\F", "\xe2\x89\xa0 \xc3\x98",
       kLeft + header(1) + windows_1252 + "? \xd8\f" + restore},
      {"the name's characters count too", "\xe2\x82\xac", "x",
       windows_1252 + kLeft + header(1, "\x80") + "x\f" + restore},
      {"text that PC-8 shows, look-alikes and all, stays in PC-8", "A:\\F",
       "caf\xc3\xa9 \xe2\x80\x9cq\xe2\x80\x9d",
       kLeft + header(1) + "caf\x1b(10U\x82 \"q\"\f" + restore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(file_listing(c.file, c.file_name), c.printed);
    EXPECT_EQ(listing(c.file, c.file_name), c.printed);
  }

  // A page left out that meets the first such character still selects the set.
  ListingOptions options;
  // Page 1 holds the euro sign and is left out, yet the selection must still reach the printer, or
  // later characters would print in the wrong set. Page 2 is the first page printed, so it takes
  // the left side: the side follows from the pages printed, not from the page number.
  options.pages.add(2, 2);
  auto input = platform::InputStream::from_bytes("\xe2\x82\xac\fp2", platform::StreamMode::binary);
  platform::MemoryOutput printer(platform::StreamMode::text);
  PageFormatter(printer, kClock, options).list_file(*input, "A:\\F");
  printer.flush();
  EXPECT_EQ(std::string(printer.text()), windows_1252 + kLeft + header(2) + "p2\f" + restore);

  // Characters over the ends of the 64 KiB buffers of a file are counted once: here one euro
  // sign more than box lines tips the choice, and two of them are cut, after 1 byte and 2.
  const std::string euro = "\xe2\x82\xac";
  auto filled_to = [](std::string text, std::size_t size) {
    while (text.size() < size) text += text.size() % 64 == 63 ? '\n' : 'a';
    return text;
  };
  // The first euro sign begins at offset 65535, so 1 of its bytes lies in the first buffer; the
  // second begins at 131070, with 2 bytes before the edge. The totals are three euro signs against
  // two box lines. Losing a cut one would make that two against two, and counting a box line twice
  // would do the same.
  std::string file = filled_to("", 64 * 1024 - 1) + euro;
  file = filled_to(file, 128 * 1024 - 2) + euro + "\xe2\x94\x80\xe2\x94\x80" + euro;
  EXPECT_NE(file_listing(file).find(windows_1252), std::string::npos);
  EXPECT_NE(listing(file).find(windows_1252), std::string::npos);
}

TEST(PageFormatter, AUtfEightLineBrokenOnTheLastRowContinuesWithItsCharacter) {
  // The accented letter is the 81st character of the line on row 66, so it moves to the next page.
  // The selection is expected between the mark "---->" and the letter, as the mark is ASCII and
  // needs no set.
  std::string file = lines(65) + std::string(80, 'x') + "\xc3\xa9" + "tail\n";
  EXPECT_EQ(file_listing(file), kLeft + header(1) + printed_lines(65) + std::string(80, 'x') +
                                    separator() + kRight + header(2) +
                                    "---->\x1b(10U\x82tail\r\n\f" + std::string(kRestoreFont));
}

TEST(PageFormatter, UtfEightReadABufferAtATimeListsAsItsPc8Bytes) {
  // Characters of 1 to 4 bytes, so that some run over the end of each buffer of input, and
  // the same text in PC-8, which goes out as bytes.
  std::string file = std::string(70000, 'a');
  std::string pc8 = file;
  // Both texts grow by the same character in each round, so they lay out alike although their
  // sizes differ. The last kind, which PC-8 lacks, is a question mark in the second text.
  for (int i = 0; file.size() < 300000; ++i) {
    const bool line_end = i % 7 == 0;
    file += line_end     ? "\n"
            : i % 3 == 0 ? "\xc3\xa9"
            : i % 3 == 1 ? "\xe2\x94\x80"
                         : "\xf0\x9f\x98\x80";
    pc8 += line_end ? "\n" : i % 3 == 0 ? "\x82" : i % 3 == 1 ? "\xc4" : "?";
  }
  std::string expected = listing(pc8);
  // The round for i = 1 adds a box line, C4h in PC-8, so the first byte found here is also the
  // first character beyond ASCII in the UTF-8 text. Had a character shown as "?" come first, this
  // search would miss it.
  expected.insert(expected.find_first_of("\x82\xc4"), "\x1b(10U");
  expected += kRestoreFont;
  const std::string read = file_listing(file);
  auto [at, _] = std::mismatch(read.begin(), read.end(), expected.begin(), expected.end());
  EXPECT_EQ(at, read.end()) << "first difference at byte " << at - read.begin();
  EXPECT_EQ(read.size(), expected.size());
}

TEST(PageFormatter, AnInputThatCannotSeekIsSentAsBytes) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string file = "caf\xc3\xa9\n";
  // Six bytes fit in the pipe's buffer, so the write returns although nothing reads yet. Closing
  // the write end afterwards lets the reader come to an end of input.
  ASSERT_EQ(::write(ends[1], file.data(), file.size()), static_cast<ssize_t>(file.size()));
  ::close(ends[1]);
  // The stream gets a read end of its own before the first one is closed; with no end open the
  // pipe and the bytes in it would be gone.
  auto input = platform::InputStream::open("/proc/self/fd/" + std::to_string(ends[0]),
                                           platform::StreamMode::text);
  ::close(ends[0]);
  ASSERT_TRUE(input);
  EXPECT_EQ(list(**input, platform::StreamMode::text),
            kLeft + header(1) + file.substr(0, 5) + "\r\n\f");
}

TEST(PageFormatter, HeadersShowNamesSafelyInTheFilesEncoding) {
  const std::string e_acute = "\xc3\xa9";
  struct Case {
    const char* name;
    std::string file_name;
    std::string file;
    std::string printed;
  };
  // Both the limit of 40 and the shortening count characters: 45 accented letters are 90 bytes,
  // and the last 36 letters are kept behind "...". An ASCII text reads the same in either set, so
  // there the name alone brings PC-8 in, selected before the header. A text sent as bytes selects
  // nothing, so its name has to be put in the set that the printer starts with.
  const Case cases[] = {
      {"control characters are question marks",
       "a\x1b"
       "E\nb\x7f",
       "x", kLeft + header(1, "a?E?b?") + "x\f"},
      {"40 columns are kept whole", std::string(40, 'n'), "",
       kLeft + header(1, std::string(40, 'n')) + "\f"},
      {"41 columns lose their start", "<" + std::string(40, 'n'), "",
       kLeft + header(1, "..." + std::string(36, 'n')) + "\f"},
      {"in a file sent as bytes, in the printer's default Roman-8", "caf" + e_acute, "caf\x82",
       kLeft + header(1, "caf\xc5") + "caf\x82\f"},
      {"in an ASCII file, in PC-8: the text is the same there", "caf" + e_acute, "x",
       "\x1b(10U" + kLeft + header(1, "caf\x82") + "x\f" + std::string(kRestoreFont)},
      {"an empty file under such a name still gives its sheet", "caf" + e_acute, "",
       "\x1b(10U" + kLeft + header(1, "caf\x82") + "\f" + std::string(kRestoreFont)},
      {"a name that is no UTF-8, its bytes", "caf\x82", "x", kLeft + header(1, "caf\x82") + "x\f"},
      {"in a UTF-8 file, in PC-8 from the first header", "caf" + e_acute, e_acute,
       "\x1b(10U" + kLeft + header(1, "caf\x82") + "\x82\f" + std::string(kRestoreFont)},
      {"shortened by characters in PC-8", repeated(e_acute, 45), e_acute,
       "\x1b(10U" + kLeft + header(1, "..." + std::string(36, '\x82')) + "\x82\f" +
           std::string(kRestoreFont)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(file_listing(c.file, c.file_name), c.printed);
    EXPECT_EQ(listing(c.file, c.file_name), c.printed);
  }
}

TEST(PageFormatter, PagesLeftOutAreLaidOutAndKeepWhatTheyChose) {
  ListingOptions options;
  // The accented letter stands at the head of page 2's first line, and lines(65) with the 80 x's
  // fill that page, so the 81st x falls to page 3. All that prints is the selection, one header
  // and the continued line.
  options.pages.add(3, 3);
  // Page 2 selects PC-8 and breaks its last line onto page 3.
  const std::string file = "p1\f\xc3\xa9" + lines(65) + std::string(81, 'x');
  for (bool from_file : {false, true}) {
    SCOPED_TRACE(from_file ? "from a file" : "in memory");
    platform::testing::TempDir dir;
    platform::testing::write_file(dir.file("f"), file);
    auto opened = platform::InputStream::open(dir.file("f"), platform::StreamMode::binary);
    ASSERT_TRUE(opened);
    auto input = from_file ? std::move(*opened)
                           : platform::InputStream::from_bytes(file, platform::StreamMode::binary);
    platform::MemoryOutput printer(platform::StreamMode::text);
    PageFormatter formatter(printer, kClock, options);
    formatter.list_file(*input, "A:\\F");
    printer.flush();
    EXPECT_EQ(std::string(printer.text()),
              "\x1b(10U" + kLeft + header(3) + "---->x\f" + std::string(kRestoreFont));
    // Pages that are laid out but left out count neither as pages nor as sheets.
    EXPECT_EQ(formatter.pages_printed(), 1u);
    EXPECT_EQ(formatter.sheets_printed(), 1u);
  }
}

TEST(PageFormatter, LineNumbersCountTheFilesLinesOverPages) {
  ListingOptions options;
  options.line_numbers = true;
  // The printer is binary here, so the expected pieces below have a bare LF for each line end.
  auto numbered = [&](const std::string& file) {
    platform::MemoryOutput printer(platform::StreamMode::binary);
    auto input = platform::InputStream::from_bytes(file, platform::StreamMode::binary);
    PageFormatter(printer, kClock, options).list_file(*input, "n");
    printer.flush();
    return std::string(printer.text());
  };
  // Lines 1 to 66 fill the first page; 67 begins the second, where a line broken on the last
  // row continues, unnumbered, on the third. A form feed inside line 133 leaves the rest of it
  // to begin the next page under its number again; CR and an empty line are lines as well.
  const std::string text = lines(67) + lines(64, 68) + std::string(74, 'x') + "\na\fb\r\n\nend";
  const std::string printed = numbered(text);
  for (std::string_view expected :
       {"\n    66 l66\x1b&a0r90m88L", "Page: 002\n\n    67 l67\n", "\n   131 l131\n   132 ",
        "Page: 003\n\n       ---->x\n   133 a\x1b&a0r90m88L",
        "Page: 004\n\n   133 b\n   134 \n   135 end\f"}) {
    EXPECT_NE(printed.find(expected), std::string::npos) << expected;
  }
  // Past 999999, the last six digits.
  const std::string many = numbered(std::string(1000000, '\n') + "last");
  EXPECT_NE(many.find("\n     0 \n     1 last\f"), std::string::npos);
}

TEST(PageFormatter, APaperMovesEveryColumnOfTheLayout) {
  ListingOptions options;
  options.paper = Paper::a4;
  platform::MemoryOutput printer(platform::StreamMode::text);
  auto input = platform::InputStream::from_bytes("a\fb", platform::StreamMode::binary);
  PageFormatter(printer, kClock, options).list_file(*input, "A:\\F");
  printer.flush();
  // Every column is 6 more than on the default paper: 90 and 88 become 96 and 94, and the margins
  // of both pages move likewise. The rows stay, so there are still 68 bars.
  std::string bars = "\x1b&a0r96m94L\r|";
  for (int i = 0; i < 67; ++i) bars += "\r\n|";
  EXPECT_EQ(std::string(printer.text()),
            "\x1b&a0r91m11L\r" + header(1) + "a" + bars + "\x1b&a0r177m97L\r" + header(2) + "b\f");
}

TEST(PageFormatter, AChosenEncodingReadsTheFileAheadABufferAtATime) {
  // Characters of 2 to 4 bytes run over the ends of buffers; PC-8 lacks only the last kind,
  // Windows 1252 two kinds: PC-8 it is, as UTF-8 found by itself prints.
  std::string file = std::string(70000, 'a');
  for (int i = 0; file.size() < 300000; ++i) {
    file += i % 7 == 0   ? "\n"
            : i % 3 == 0 ? "\xc3\xa9"
            : i % 3 == 1 ? "\xe2\x94\x80"
                         : "\xf0\x9f\x98\x80";
  }
  // The same file with the encoding found by itself is the reference; it differs from the listings
  // below just in where the set is selected.
  const std::string automatic = file_listing(file);
  ListingOptions options;
  options.encoding = InputEncoding::utf8;
  for (bool from_file : {false, true}) {
    SCOPED_TRACE(from_file ? "from a file" : "in memory");
    platform::testing::TempDir dir;
    platform::testing::write_file(dir.file("f"), file);
    auto opened = platform::InputStream::open(dir.file("f"), platform::StreamMode::binary);
    ASSERT_TRUE(opened);
    auto input = from_file ? std::move(*opened)
                           : platform::InputStream::from_bytes(file, platform::StreamMode::binary);
    platform::MemoryOutput printer(platform::StreamMode::text);
    PageFormatter(printer, kClock, options).list_file(*input, "A:\\F");
    printer.flush();
    const std::string read(printer.text());
    // Selected before the first header rather than at the first character.
    std::string expected = automatic;
    // Takes the five bytes of the selection out from before the first character that needs it, so
    // that they can go at the very front.
    expected.erase(expected.find("\x1b(10U"), 5);
    expected.insert(0, "\x1b(10U");
    // Compares with == inside EXPECT_TRUE, so a failure prints two sizes and not two listings of
    // hundreds of thousands of bytes.
    EXPECT_TRUE(read == expected) << "sizes " << read.size() << " and " << expected.size();
  }
}

TEST(PageFormatter, CountsPagesSheetsAndBytesOverFiles) {
  // Binary, because bytes_written() counts before the printer stream turns LF into CR LF; in text
  // mode the stream would hold more bytes than were counted.
  platform::MemoryOutput printer(platform::StreamMode::binary);
  PageFormatter formatter(printer, kClock);
  int calls = 0;
  formatter.on_page([&] { ++calls; });
  // 67 lines take two pages on one sheet. The second text takes three pages, the last with a
  // header alone, and so a second sheet. The counts add up over both files.
  for (const std::string& file : {lines(67), std::string("ascii\f\f")}) {
    auto input = platform::InputStream::from_bytes(file, platform::StreamMode::text);
    formatter.list_file(*input, "n");
  }
  printer.flush();
  EXPECT_EQ(formatter.pages_printed(), 2u + 3u);
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(formatter.sheets_printed(), 1u + 2u);
  EXPECT_EQ(formatter.bytes_written(), printer.bytes().size());
}

}  // namespace
}  // namespace twoup

namespace twoup {
namespace {

std::string listed_with(const std::string& text, const ListingOptions& options) {
  platform::MemoryOutput printer(platform::StreamMode::binary);
  auto input = platform::InputStream::from_bytes(text, platform::StreamMode::binary);
  PageFormatter(printer, kClock, options).list_file(*input, "n");
  printer.flush();
  return std::string(printer.text());
}

// A control character shown as its stand-in is laid out as the two characters "^" and its
// letter would be: at a line's end the letter goes on the continuation line, at a page's end on
// the next page, numbered or not, on a page left out too.
TEST(PageFormatter, StandInsLayOutAsTheirTwoCharactersOfText) {
  struct Control {
    std::string byte;
    std::string stand_in;
  };
  // The letter is the byte with bit 40h flipped: 1Bh gives 5Bh, "[", and 7Fh gives 3Fh, "?". The
  // zero byte needs the count and character form, as a string made from a literal would end before
  // it.
  const Control controls[] = {
      {"\x1b", "^["}, {"\x7f", "^?"}, {std::string(1, '\0'), "^@"}, {"\x08", "^H"}};
  for (bool numbered : {false, true}) {
    for (bool page_two_only : {false, true}) {
      ListingOptions sent;
      sent.line_numbers = numbered;
      if (page_two_only) sent.pages.add(2, 2);
      ListingOptions shown = sent;
      shown.control_characters = ControlCharacters::shown;
      // 65 lines before put the tested line on the last row, so that whatever breaks off goes to
      // page 2, also when page 1 is left out.
      for (int lines_before : {0, 65}) {
        // The columns lie around the two places where a line fills up: 73 characters with numbers
        // and 80 without. At column 79, for example, "^" takes the last place and its letter
        // belongs on the continuation line.
        for (int column : {0, 71, 72, 73, 78, 79, 80, 81}) {
          for (const Control& control : controls) {
            SCOPED_TRACE(std::string(numbered ? "numbered, " : "") +
                         (page_two_only ? "page 2 only, " : "") + std::to_string(lines_before) +
                         " lines before, column " + std::to_string(column) + ", " +
                         control.stand_in);
            const std::string before = lines(lines_before) + std::string(column, 'x');
            // 70 more lines carry the text past row 66 even with none before it, so page 2 has
            // something to compare when it alone is printed.
            const std::string after = "yz\n" + lines(70);
            EXPECT_EQ(listed_with(before + control.byte + control.byte + after, shown),
                      listed_with(before + control.stand_in + control.stand_in + after, sent));
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace twoup

namespace twoup {
namespace {

// What a formatter with `kernel` prints of `text` with `options`: read from memory, or from a
// file a buffer at a time.
std::string kernel_listing(const std::string& text, const ListingOptions& options,
                           PageFormatter::Kernel kernel, bool from_file) {
  platform::MemoryOutput printer(platform::StreamMode::text);
  PageFormatter formatter(printer, kClock, options, kernel);
  if (from_file) {
    // The directory lasts to the end of this branch, and the whole file is listed within it.
    platform::testing::TempDir dir;
    platform::testing::write_file(dir.file("f"), text);
    auto input = platform::InputStream::open(dir.file("f"), platform::StreamMode::binary);
    if (!input) return "cannot open";
    formatter.list_file(**input, "f");
  } else {
    auto input = platform::InputStream::from_bytes(text, platform::StreamMode::binary);
    formatter.list_file(*input, "f");
  }
  printer.flush();
  return std::string(printer.text());
}

// The fast layout against the plain one, byte for byte: every kind of byte at every column
// around a line's end and the page's, a long text of them all across the input's buffers, under
// every choice that changes the layout.
TEST(PageFormatter, TheFastLayoutPrintsWhatThePlainOneDoes) {
  // A change made to fresh default options, so the choices are tried one by one and do not add up.
  struct Choice {
    const char* name;
    std::function<void(ListingOptions&)> set;
  };
  const Choice choices[] = {
      {"as always", [](ListingOptions&) {}},
      {"numbered", [](ListingOptions& o) { o.line_numbers = true; }},
      {"stand-ins", [](ListingOptions& o) { o.control_characters = ControlCharacters::shown; }},
      {"tabs of 8", [](ListingOptions& o) { o.tab_size = 8; }},
      {"tabs of 80", [](ListingOptions& o) { o.tab_size = 80; }},
      {"pages 2 and 4-",
       [](ListingOptions& o) {
         // Pages 1 and 3 are left out, so the listing switches between counting and copying at
         // several page edges.
         o.pages.add(2, 2);
         o.pages.add(4, PageRanges::kOpen);
       }},
      {"latin-1", [](ListingOptions& o) { o.encoding = InputEncoding::latin1; }},
      {"pc-8", [](ListingOptions& o) { o.encoding = InputEncoding::pc8; }},
  };
  // Bytes that are laid out each in their own way; the rest print a column each.
  const std::string probes[] = {
      "\t",   "\n",   "\f",   "\r",   "\xc3\xa9", "\xe2\x94\x80", "\xf0\x9f\x98\x80",
      "\xff", "\xc3", "\x1b", "\x7f", "\x1a",     "\xef\xbb\xbf", " "};
  // A long text of all of them, every line of a length of its own, some longer than a line.
  const std::string mixed = [&] {
    std::string text;
    // 37 and 190 share no factor, so the run lengths go through every value from 0 to 189, enough
    // for a line and two continuations.
    for (unsigned i = 0; text.size() < 150000; ++i) {
      text += std::string(i * 37 % 190, static_cast<char>('a' + i % 26));
      const std::string& probe = probes[i % std::size(probes)];
      // A 1Ah would end the text there, and nothing after it would be compared; the sweep below
      // tries that byte instead.
      if (probe != "\x1a") text += probe;
      if (i % 3 == 0) text += '\n';
    }
    return text;
  }();
  // The FFh and the lone C3h make the mixed text invalid as UTF-8, so by default it goes out as
  // bytes. Here each byte beyond ASCII becomes a whole accented letter, so the text is valid and
  // the conversion of characters is compared as well.
  const std::string utf8_mixed = [&] {
    std::string text;
    for (char c : mixed) {
      const auto byte = static_cast<unsigned char>(c);
      text += byte >= 0x80 ? std::string("\xc3\xa9") : std::string(1, c);
    }
    return text;
  }();
  for (const Choice& choice : choices) {
    ListingOptions options;
    choice.set(options);
    for (bool from_file : {false, true}) {
      SCOPED_TRACE(std::string(choice.name) + (from_file ? ", from a file" : ", in memory"));
      for (const std::string* text : {&mixed, &utf8_mixed}) {
        EXPECT_TRUE(kernel_listing(*text, options, PageFormatter::Kernel::fast, from_file) ==
                    kernel_listing(*text, options, PageFormatter::Kernel::plain, from_file))
            << (text == &mixed ? "mixed bytes" : "UTF-8");
      }
      if (from_file) continue;  // the sweep reads from memory alone
      // These put the tested line on row 1, on rows 65 and 66, and at the top of the second page.
      for (int lines_before : {0, 64, 65, 66}) {
        for (int column : {0, 1, 71, 72, 73, 74, 78, 79, 80, 81}) {
          for (const std::string& probe : probes) {
            // The accented letter in front has the text taken as UTF-8 by default, unless the
            // probe itself is invalid there; with no lines before, it also moves the probe one
            // column on.
            for (const char* utf8 : {"", "\xc3\xa9"}) {
              // The tab after the probe depends on the column that the probe left behind, so a
              // miscount of one column shows in the blanks. The 70 lines cross a page's end, and
              // the form feed and CR LF try an empty line at the top of a page.
              const std::string text = utf8 + lines(lines_before) + std::string(column, 'x') +
                                       probe + "\tyz\n" + lines(70) + "\f\r\n";
              // An ASSERT ends the test at the first difference; the sweep has 4 * 10 * 14 * 2 =
              // 1120 texts for each choice, and one fault could fail many of them.
              ASSERT_EQ(kernel_listing(text, options, PageFormatter::Kernel::fast, false),
                        kernel_listing(text, options, PageFormatter::Kernel::plain, false))
                  << lines_before << " lines, column " << column << ", probe "
                  << platform::visible_text(probe) << (*utf8 ? ", UTF-8" : "");
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace twoup
