// HP-GL/2 through the program: a PCL job's plot and a plotter file each print their sheet, its
// page as large as the plot asks for, read back by an independent PDF reader.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "testsupport/peer_program.h"
#include "testsupport/test_support.h"

namespace pclrender {
namespace {

using platform::testing::installed;
using platform::testing::run_program;
using platform::testing::TempDir;
using platform::testing::write_file;

// pdfinfo's "Pages:" and "Page size:" lines, each run of spaces as one.
std::string page_info(const std::string& pdf, const std::filesystem::path& dir) {
  auto info = run_program(PCLRENDER_PDFINFO, {pdf}, dir);
  EXPECT_EQ(info.exit_code, 0) << info.err;
  std::istringstream in(info.out);
  std::string found;
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("Pages:") && !line.starts_with("Page size:")) continue;
    std::istringstream words(line);
    std::string word, squeezed;
    while (words >> word) squeezed += (squeezed.empty() ? "" : " ") + word;
    found += squeezed + "\n";
  }
  return found;
}

TEST(HpglProgram, PlotsPrintTheirSheets) {
  if (!installed(PCLRENDER_PDFINFO)) GTEST_SKIP() << "no poppler-utils";
  struct Case {
    const char* name;
    std::string job;
    std::string pages;
  };
  const Case cases[] = {
      {"a plot in a PCL job",
       "\x1b"
       "E\x1b%0BIN;SP1;PA0,0;PD1016,1016;\x1b%0A\x1b"
       "E",
       "Pages: 1\nPage size: 612 x 792 pts (letter)\n"},
      {"a plotter file on the page of its PS", "IN;PS2032,1016;SP1;PD1016,1016;",
       "Pages: 1\nPage size: 144 x 72 pts\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir.path() / "plot.job", c.job);
    auto run = run_program(PCLRENDER_PROGRAM, {"plot.job", "-o", "plot.pdf"}, dir.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(page_info(dir.file("plot.pdf"), dir.path()), c.pages);
  }
}

}  // namespace
}  // namespace pclrender
