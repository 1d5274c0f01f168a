#include "twoup/page_formatter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/test_support.h"

namespace twoup {
namespace {

const platform::FixedClock kClock({1987, 6, 15, 9, 5, 0, 0});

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

std::string header(int page, std::string_view name = "A:\\F") {
  std::string padded(name);
  if (padded.size() < 40) padded.resize(40, ' ');
  char number[16];
  std::snprintf(number, sizeof number, "%03d", page);
  return "File: " + padded + "06/15/1987   09:05  --  Page: " + number + "\r\n\r\n";
}

const std::string kLeft = "\x1b&a0r85m5L\r";
const std::string kRight = "\x1b&a0r171m91L\r";

std::string separator() {
  std::string bars = "\x1b&a0r90m88L\r|";
  for (int i = 0; i < 67; ++i) bars += "\r\n|";
  return bars;
}

// `count` numbered short lines, each with its line end.
std::string lines(int count, int first = 1) {
  std::string text;
  for (int i = first; i < first + count; ++i) text += "l" + std::to_string(i) + "\n";
  return text;
}

// What those lines print as on a page: the page's last line end is never written.
std::string printed_lines(int count, int first = 1, bool page_full = false) {
  std::string text;
  for (int i = first; i < first + count; ++i) {
    text += "l" + std::to_string(i);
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
  const Case cases[] = {
      {"empty file: one sheet with the left header only", "", kLeft + header(1) + "\f"},
      {"two short lines", "one\r\ntwo\r\n",
       kLeft + header(1) + "one\r\ntwo\r\n" + "\f"},
      {"80 columns fit on one line", x80 + "\nz", kLeft + header(1) + x80 + "\r\nz\f"},
      {"the 81st column goes on a continuation line", x80 + "z",
       kLeft + header(1) + x80 + "\r\n---->z\f"},
      {"a continuation line holds 75 more", x80 + y75 + "w",
       kLeft + header(1) + x80 + "\r\n---->" + y75 + "\r\n---->w\f"},
      {"tabs stop every 5 columns", "\tA\n12\tB\n",
       kLeft + header(1) + "     A\r\n12   B\r\n\f"},
      {"a tab at column 78 gives 2 blanks", std::string(78, 'x') + "\tz",
       kLeft + header(1) + std::string(78, 'x') + "  \r\n---->z\f"},
      {"a tab on a full line starts a continuation first", x80 + "\tz",
       kLeft + header(1) + x80 + "\r\n---->     z\f"},
      {"control z ends the file", std::string("ab\x1a" "cd"), kLeft + header(1) + "ab\f"},
      {"byte FF ends the file", "ab\xff" "cd", kLeft + header(1) + "ab\f"},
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
  std::string file = lines(65) + std::string(80, 'x') + "tail\n";
  EXPECT_EQ(listing(file), kLeft + header(1) + printed_lines(65) + std::string(80, 'x') +
                               separator() + kRight + header(2) + "---->tail\r\n\f");
}

TEST(PageFormatter, SheetsAlternateLeftAndRightWithRunningPageNumbers) {
  std::string printed = listing(lines(66 * 3));
  std::string expected = kLeft + header(1) + printed_lines(66, 1, true) + separator() + kRight +
                         header(2) + printed_lines(66, 67, true) + "\f" + kLeft + header(3) +
                         printed_lines(66, 133, true) + separator() + kRight + header(4) + "\f";
  EXPECT_EQ(printed, expected);
}

// Tabs, line ends, long lines broken over page edges, form feeds.
std::string mixed_text(std::size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) {
    text.append(static_cast<std::size_t>(i % 3), '\t');
    text.append(static_cast<std::size_t>(i * 37 % 170), static_cast<char>('a' + i % 26));
    text += i % 11 == 0 ? "\tz\r\n" : i % 97 == 0 ? "\f" : "\n";
  }
  return text;
}

TEST(PageFormatter, AFileReadABufferAtATimeListsAsInMemory) {
  const std::string file = mixed_text(300000);
  platform::testing::TempDir dir;
  platform::testing::write_file(dir.file("f"), file);
  auto input = platform::InputStream::open(dir.file("f"), platform::StreamMode::text);
  ASSERT_TRUE(input);
  const std::string read = list(**input, platform::StreamMode::text);
  const std::string in_memory = listing(file);
  auto [at, _] = std::mismatch(read.begin(), read.end(), in_memory.begin(), in_memory.end());
  EXPECT_EQ(at, read.end()) << "first difference at byte " << at - read.begin();
  EXPECT_EQ(read.size(), in_memory.size());
}

TEST(PageFormatter, LineEndsAreThoseOfThePrinterStream) {
  const std::string file = mixed_text(20000);
  auto input = platform::InputStream::from_bytes(file, platform::StreamMode::text);
  std::string expected = listing(file);
  for (std::size_t at = 0; (at = expected.find("\r\n", at)) != std::string::npos;) {
    expected.erase(at, 1);
  }
  EXPECT_EQ(list(*input, platform::StreamMode::binary), expected);
}

TEST(PageFormatter, LongNamesAndLargePageNumbersAreWrittenWhole) {
  std::string name = "/home/user/" + std::string(60, 'n');
  std::string printed = listing("", name);
  EXPECT_EQ(printed, kLeft + "File: " + name + "06/15/1987   09:05  --  Page: 001\r\n\r\n\f");

  std::string many(1001, '\f');
  printed = listing(many);
  EXPECT_NE(printed.find("Page: 1000\r\n"), std::string::npos);
  EXPECT_NE(printed.find("Page: 1002\r\n"), std::string::npos);
}

TEST(PageFormatter, HeadersReadTheClockEachTime) {
  class Ticking : public platform::Clock {
   public:
    platform::DateTime now() const override { return {2001, 12, 31, 23, minute_++, 0, 0}; }
    mutable int minute_ = 58;
  } clock;
  platform::MemoryOutput printer(platform::StreamMode::text);
  auto input = platform::InputStream::from_bytes("a\fb", platform::StreamMode::text);
  PageFormatter(printer, clock).list_file(*input, "n");
  printer.flush();
  std::string printed(printer.text());
  EXPECT_NE(printed.find("12/31/2001   23:58  --  Page: 001"), std::string::npos);
  EXPECT_NE(printed.find("12/31/2001   23:59  --  Page: 002"), std::string::npos);
}

}  // namespace
}  // namespace twoup
