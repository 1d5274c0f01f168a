/*
 * Checks that a PNG sheet is known by the mark inside it, and that removal takes nothing but a
 * regular file with that mark. The sheets come from the real PNG writer, so the writing and the
 * reading of the mark are tested against each other.
 */
#include "pclrender/sheet_mark.h"

#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "pclrender/grey_png.h"
#include "testsupport/temp_dir.h"

namespace pclrender {
namespace {

using platform::testing::read_file;
using platform::testing::TempDir;
using platform::testing::write_file;

// Cairo hands over the PNG in pieces; `closure` is the string that gathers them in order.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// A small white sheet as the PNG output writes it, with `mark`.
std::string marked_png(const std::string& mark) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 16, 8);
  cairo_t* cr = cairo_create(surface);
  // Cairo's default source is opaque, so painting sets each A8 sample to 255.
  cairo_paint(cr);
  cairo_destroy(cr);
  std::string png;
  EXPECT_EQ(write_grey_png(surface, append, &png, mark), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);
  return png;
}

TEST(SheetMark, OnlyTheSheetOfThatPatternAndNumberCarriesItsMark) {
  const std::string mark = sheet_mark("s-%d.png", 3);
  const std::string sheet = marked_png(mark);
  std::string bad_crc = sheet;
  // The mark is 19 bytes long, so this is byte 60, the first of the CRC. The text stays intact,
  // and only the CRC check can refuse it.
  bad_crc[33 + 8 + mark.size()] ^= 1;  // the chunk follows the 33 bytes of signature and header
  struct Case {
    const char* name;
    std::string bytes;
    bool carries;
  };
  // The other number and the other pattern give marks of equal length, so the bytes decide, not
  // the length. The cut sheet keeps 4 of the mark's 19 bytes.
  const Case cases[] = {
      {"the sheet", sheet, true},
      {"another number", marked_png(sheet_mark("s-%d.png", 4)), false},
      {"another pattern", marked_png(sheet_mark("t-%d.png", 3)), false},
      {"no mark", marked_png(""), false},
      {"a damaged mark", bad_crc, false},
      {"cut short in the mark", sheet.substr(0, 33 + 8 + 4), false},
      {"not a PNG", "sheet 3 of s-%d.png", false},
      {"empty", "", false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same name for each case: the contents alone make the difference.
    write_file(dir.path() / "s-3.png", c.bytes);
    int fd = ::open(dir.file("s-3.png").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(carries_sheet_mark(fd, mark), c.carries);
    ::close(fd);
  }
  // The mark is a chunk that PNG readers pass over: cairo reads the sheet.
  write_file(dir.path() / "s-3.png", sheet);
  cairo_surface_t* read = cairo_image_surface_create_from_png(dir.file("s-3.png").c_str());
  EXPECT_EQ(cairo_surface_status(read), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(read), 16);
  cairo_surface_destroy(read);
}

TEST(SheetMark, OnlyAMarkedRegularFileIsRemoved) {
  const std::string mark = sheet_mark("s-%d.png", 2);
  TempDir dir;
  const std::filesystem::path& at = dir.path();
  write_file(at / "sheet.png", marked_png(mark));
  // Leads to a sheet with the right mark, so being a link is the only ground for refusing it.
  std::filesystem::create_symlink("sheet.png", at / "link.png");
  ASSERT_EQ(::mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
  // A valid sheet of the same pattern, kept only because its number differs.
  write_file(at / "other.png", marked_png(sheet_mark("s-%d.png", 5)));

  EXPECT_FALSE(remove_marked_sheet(dir.file("link.png"), mark));
  EXPECT_TRUE(std::filesystem::is_symlink(at / "link.png"));
  EXPECT_FALSE(remove_marked_sheet(dir.file("pipe.png"), mark));  // and no wait for a writer
  EXPECT_TRUE(std::filesystem::exists(at / "pipe.png"));
  EXPECT_FALSE(remove_marked_sheet(dir.file("other.png"), mark));
  EXPECT_TRUE(std::filesystem::exists(at / "other.png"));
  EXPECT_FALSE(remove_marked_sheet(dir.file("missing.png"), mark));
  // Comes last, as the link's case needs its target in place; success here also shows that the
  // mark was good.
  EXPECT_TRUE(remove_marked_sheet(dir.file("sheet.png"), mark));
  EXPECT_FALSE(std::filesystem::exists(at / "sheet.png"));
}

}  // namespace
}  // namespace pclrender
