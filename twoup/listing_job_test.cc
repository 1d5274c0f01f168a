#include "twoup/listing_job.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace twoup {
namespace {

const platform::FixedClock kClock({1987, 6, 15, 9, 5, 0, 0});

// The set-up, the files and the closing reset, as one job; the sheets of paper as they are laid
// out: with duplex two sides each, and a file's last front alone, since the next file starts on
// new paper.
TEST(ListingJob, IsTheSetUpTheFilesAndTheResetWithItsSheetsOfPaper) {
  struct Case {
    const char* name;
    Duplex duplex;
    long sheets;
  };
  // Files of 3 pages (2 sides) and 5 pages (3 sides).
  const std::string three = "1\f2\f3";
  const std::string five = "1\f2\f3\f4\f5";
  const Case cases[] = {
      {"one side", Duplex::none, 2 + 3},
      {"both sides", Duplex::long_edge, 1 + 2},
      {"both sides, turned about the short edge", Duplex::short_edge, 1 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListingOptions options;
    options.duplex = c.duplex;
    platform::MemoryOutput printer(platform::StreamMode::binary);
    platform::MemoryOutput expected(platform::StreamMode::binary);
    PageFormatter formatter(expected, kClock, options);
    expected.write(job_setup(options));
    long sheets = 0;
    {
      ListingJob job(printer, kClock, options);
      job.formatter().on_sheet([&] { ++sheets; });
      for (const std::string& file : {three, five}) {
        auto input = platform::InputStream::from_bytes(file, platform::StreamMode::binary);
        EXPECT_EQ(job.list(*input, "f"), std::nullopt);
        auto again = platform::InputStream::from_bytes(file, platform::StreamMode::binary);
        formatter.list_file(*again, "f");
      }
      job.end();
    }
    expected.write(kClosingReset);
    printer.flush();
    expected.flush();
    EXPECT_EQ(printer.text(), expected.text());
    EXPECT_EQ(sheets, c.sheets);
  }
}

TEST(ListingJob, SaysWhereTheTextStoppedAtA1AhWithBytesAfterIt) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> note;
  };
  const Case cases[] = {
      {"no 1Ah", "text\n", std::nullopt},
      {"a DOS file's own end", "text\n\x1a", std::nullopt},
      {"one byte after it", "a\x1a\n", "stopped at the 1Ah byte at offset 1, with 1 byte after it"},
      {"more after it", "text\r\n\x1a\x1b&l50X\n",
       "stopped at the 1Ah byte at offset 6, with 7 bytes after it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::MemoryOutput printer(platform::StreamMode::binary);
    ListingJob job(printer, kClock, {});
    auto input = platform::InputStream::from_bytes(c.text, platform::StreamMode::binary);
    EXPECT_EQ(job.list(*input, "f"), c.note);
  }
}

}  // namespace
}  // namespace twoup
