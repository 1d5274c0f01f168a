// Every character that twoup prints in a symbol set, drawn by pclrender and read back from the
// PDF by poppler's pdftotext: what twoup sends, pclrender draws.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "printerfacts/symbol_sets.h"
#include "testsupport/peer_program.h"
#include "testsupport/test_support.h"
#include "testsupport/utf8_text.h"

namespace pclrender {
namespace {

using platform::testing::installed;
using platform::testing::read_file;
using platform::testing::run_program;
using platform::testing::TempDir;
using platform::testing::utf8_of;
using platform::testing::write_file;

// The characters of a set's bytes beyond ASCII that twoup prints there, in UTF-8, in pieces of
// 32 (a line of text, or a title that fits a header); as pdftotext reads them back, where it
// gives the no-break space as a blank.
struct Pieces {
  std::vector<std::string> sent;
  std::vector<std::string> read;
};
Pieces pieces_of(std::string_view id, int last_byte) {
  const printerfacts::SymbolSet* set = printerfacts::find_symbol_set(id);
  Pieces pieces;
  if (!set) return pieces;
  int in_piece = 0;
  for (int byte = 0x80; byte <= last_byte; ++byte) {
    const char32_t c = set->characters[static_cast<std::size_t>(byte)];
    if (c == 0) continue;
    if (in_piece++ % 32 == 0) {
      pieces.sent.emplace_back();
      pieces.read.emplace_back();
    }
    pieces.sent.back() += utf8_of(c);
    pieces.read.back() += c == U'\u00A0' ? " " : utf8_of(c);
  }
  return pieces;
}

// Runs of blanks as one: pdftotext lays out blank characters by their place on the page.
std::string squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  }
  return out;
}

TEST(SymbolSetRoundTrip, EveryCharacterTwoupPrintsInASetReadsBackFromThePdf) {
  if (!installed(PCLRENDER_PDFTOTEXT)) GTEST_SKIP() << "no poppler-utils";
  struct Case {
    const char* name;
    std::string_view id;
    int last_byte;
    enum class Where { text, title } where;
  };
  const Case cases[] = {
      // PC-8 prints its FFh, a no-break space, as a blank.
      {"PC-8, for UTF-8 text it has", "10U", 0xFE, Case::Where::text},
      {"Windows 1252, for UTF-8 text that PC-8 lacks", "19U", 0xFF, Case::Where::text},
      {"Roman-8, the printer's default, for a title over text sent as bytes", "8U", 0xFF,
       Case::Where::title},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Pieces pieces = pieces_of(c.id, c.last_byte);
    ASSERT_FALSE(pieces.sent.empty());
    const std::vector<std::string> printer{"LPT1=" + dir.file("job.pcl")};
    if (c.where == Case::Where::text) {
      std::string text;
      for (const std::string& line : pieces.sent) text += line + "\n";
      write_file(dir.path() / "chars.txt", text);
      auto twoup = run_program(TWOUP_PROGRAM, {"chars.txt"}, dir.path(), printer);
      ASSERT_EQ(twoup.exit_code, 0) << twoup.err;
      EXPECT_NE(read_file(dir.path() / "job.pcl").find("\x1b(" + std::string(c.id)),
                std::string::npos);
    } else {
      write_file(dir.path() / "latin1.txt", "caf\xe9\n");
      for (const std::string& title : pieces.sent) {
        auto twoup = run_program(TWOUP_PROGRAM, {"--title=" + title, "latin1.txt"}, dir.path(),
                                 printer);  // each job after the last
        ASSERT_EQ(twoup.exit_code, 0) << twoup.err;
      }
      // No set selected, so none given up with the default font after the file.
      EXPECT_EQ(read_file(dir.path() / "job.pcl").find("\x1b(3@"), std::string::npos);
    }
    auto render = run_program(PCLRENDER_PROGRAM, {"job.pcl"}, dir.path());
    ASSERT_EQ(render.exit_code, 0) << render.err;
    auto read = run_program(PCLRENDER_PDFTOTEXT, {"-layout", "job.pdf", "-"}, dir.path());
    ASSERT_EQ(read.exit_code, 0) << read.err;
    const std::string out = squeezed(read.out);
    for (const std::string& piece : pieces.read) {
      const std::string shown = squeezed(c.where == Case::Where::text ? piece : "File: " + piece);
      EXPECT_NE(out.find(shown), std::string::npos) << shown << " in\n" << read.out;
    }
  }
}

// A job that prints every byte of a set that has a character, from 21h on, 32 to a line, and
// the characters that pdftotext should read back from the PDF of each line.
struct SetSheet {
  std::string job;
  std::vector<std::string> lines;
};
SetSheet sheet_of(std::string_view id, std::string_view text_parsing) {
  const printerfacts::SymbolSet* set = printerfacts::find_symbol_set(id);
  SetSheet sheet{
      "\x1b"
      "E\x1b(" +
          std::string(id) + std::string(text_parsing),
      {}};
  if (!set) return sheet;
  int in_line = 0;
  for (int byte = 0x21; byte <= 0xFF; ++byte) {
    const char32_t c = set->characters[static_cast<std::size_t>(byte)];
    if (c == 0 || c == U'\u00A0' || c == U'\u00AD' || byte == 0x7F) continue;
    if (in_line++ % 32 == 0) {
      sheet.job += "\r\n";
      sheet.lines.emplace_back();
    }
    sheet.job += static_cast<char>(byte);
    sheet.lines.back() += utf8_of(c);
  }
  sheet.job +=
      "\x1b"
      "E";
  return sheet;
}

TEST(SymbolSetRoundTrip, EveryByteOfASetReadsBackFromThePdfAsItsCharacter) {
  if (!installed(PCLRENDER_PDFTOTEXT)) GTEST_SKIP() << "no poppler-utils";
  const char* const ids[] = {"2N", "5N", "9N", "12U", "17U", "9E", "19M", "18N", "10J"};
  for (const char* id : ids) {
    SCOPED_TRACE(id);
    TempDir dir;
    const SetSheet sheet = sheet_of(id, "");
    ASSERT_FALSE(sheet.lines.empty());
    write_file(dir.path() / "job.pcl", sheet.job);
    auto render = run_program(PCLRENDER_PROGRAM, {"job.pcl"}, dir.path());
    ASSERT_EQ(render.exit_code, 0) << render.err;
    auto read = run_program(PCLRENDER_PDFTOTEXT, {"-layout", "job.pdf", "-"}, dir.path());
    ASSERT_EQ(read.exit_code, 0) << read.err;
    // pdftotext may set a blank after a character wider than its cell.
    std::string out = read.out;
    std::erase(out, ' ');
    for (const std::string& line : sheet.lines) {
      EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << read.out;
    }
  }
}

TEST(SymbolSetRoundTrip, Utf8TextInUnicodeReadsBackFromThePdf) {
  if (!installed(PCLRENDER_PDFTOTEXT)) GTEST_SKIP() << "no poppler-utils";
  TempDir dir;
  const std::string text = "Καλημέρα, Здравствуйте, naïve ∑∫≠";
  write_file(dir.path() / "job.pcl",
             "\x1b"
             "E\x1b(18N\x1b&t83P" +
                 text +
                 "\x1b"
                 "E");
  auto render = run_program(PCLRENDER_PROGRAM, {"job.pcl"}, dir.path());
  ASSERT_EQ(render.exit_code, 0) << render.err;
  auto read = run_program(PCLRENDER_PDFTOTEXT, {"-layout", "job.pdf", "-"}, dir.path());
  ASSERT_EQ(read.exit_code, 0) << read.err;
  EXPECT_NE(read.out.find(text), std::string::npos) << read.out;
}

}  // namespace
}  // namespace pclrender
