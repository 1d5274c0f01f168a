// Raster pictures in a PDF, read back by Ghostscript, against the same job drawn as PNG.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "testsupport/peer_program.h"
#include "testsupport/test_support.h"

namespace pclrender {
namespace {

using platform::testing::installed;
using platform::testing::read_file;
using platform::testing::run_program;
using platform::testing::TempDir;
using platform::testing::write_file;

// Which pixels of a sheet are black, row by row.
struct Sheet {
  int width = 0;
  int height = 0;
  std::vector<bool> black;
};

// A P4 portable bitmap, comments and all.
Sheet parse_pbm(const std::string& image) {
  Sheet sheet;
  std::size_t at = 2;
  std::vector<int> numbers;
  while (numbers.size() < 2 && at < image.size()) {
    if (image[at] == '#') {
      at = image.find('\n', at);
      if (at == std::string::npos) return {};
    } else if (std::isdigit(static_cast<unsigned char>(image[at]))) {
      std::size_t end = image.find_first_not_of("0123456789", at);
      numbers.push_back(std::stoi(image.substr(at, end - at)));
      at = end;
      continue;
    }
    ++at;
  }
  if (!image.starts_with("P4") || numbers.size() < 2) return {};
  ++at;  // the one white space before the pixels
  sheet.width = numbers[0];
  sheet.height = numbers[1];
  std::size_t row_bytes = static_cast<std::size_t>((sheet.width + 7) / 8);
  if (image.size() - at < row_bytes * static_cast<std::size_t>(sheet.height)) return {};
  for (int y = 0; y < sheet.height; ++y) {
    for (int x = 0; x < sheet.width; ++x) {
      auto byte = static_cast<unsigned char>(image[at + y * row_bytes + x / 8]);
      sheet.black.push_back((byte >> (7 - x % 8)) & 1);
    }
  }
  return sheet;
}

Sheet read_png(const std::string& path) {
  Sheet sheet;
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  EXPECT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS) << path;
  if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) return sheet;
  sheet.width = cairo_image_surface_get_width(png);
  sheet.height = cairo_image_surface_get_height(png);
  const unsigned char* data = cairo_image_surface_get_data(png);
  int stride = cairo_image_surface_get_stride(png);
  for (int y = 0; y < sheet.height; ++y) {
    for (int x = 0; x < sheet.width; ++x) {
      std::uint32_t pixel;
      std::memcpy(&pixel, data + y * stride + x * 4, 4);
      sheet.black.push_back((pixel & 0xFFFFFF) < 0x808080);
    }
  }
  cairo_surface_destroy(png);
  return sheet;
}

std::string raster_rows(const std::vector<std::string>& rows) {
  std::string job;
  for (const std::string& row : rows) job += "\x1b*b" + std::to_string(row.size()) + "W" + row;
  return job;
}

// A picture at `dpi` with its top left corner at (x, y) in dots.
std::string picture(const std::vector<std::string>& rows, int dpi, int x, int y) {
  return "\x1b*t" + std::to_string(dpi) + "R\x1b*p" + std::to_string(x) + "x" + std::to_string(y) +
         "Y\x1b*r1A" + raster_rows(rows) + "\x1b*rB";
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// Halftone-like noise, 203 pixels wide (not a whole number of bytes); a copy of it with one
// pixel changed; and the first again at 150 dpi, each pixel two dots square, in two copies.
TEST(PclrenderRasterPdf, PicturesReadBackAsTheirPngPixelForPixel) {
  if (!installed(PCLRENDER_GHOSTSCRIPT)) GTEST_SKIP() << "no Ghostscript";
  std::mt19937 random(7);
  std::vector<std::string> rows(180);
  for (std::string& row : rows) {
    for (int i = 0; i < 26; ++i) row += static_cast<char>(random() & 0xFF);
  }
  std::vector<std::string> changed = rows;
  changed.back()[3] = static_cast<char>(changed.back()[3] ^ 0x10);
  std::string job =
      "\x1b"
      "E\x1b&l2A";
  job += picture(rows, 300, 150, 200) + "\f";
  job += picture(rows, 300, 150, 200) + "\f";  // a form on every sheet
  job += picture(changed, 300, 150, 200) + "\f";
  job += "\x1b&l2X" + picture(rows, 150, 301, 451) +
         "\f\x1b"
         "E";
  constexpr int kSheets = 5;

  TempDir dir;
  write_file(dir.path() / "job.pcl", job);
  auto pdf = run_program(PCLRENDER_PROGRAM, {"job.pcl", "-o", "job.pdf"}, dir.path());
  ASSERT_EQ(pdf.exit_code, 0) << pdf.err;
  auto png =
      run_program(PCLRENDER_PROGRAM, {"job.pcl", "-r", "300", "-o", "sheet.png"}, dir.path());
  ASSERT_EQ(png.exit_code, 0) << png.err;
  auto gs = run_program(PCLRENDER_GHOSTSCRIPT,
                        {"-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pbmraw", "-r300",
                         "-sOutputFile=gs-%d.pbm", "job.pdf"},
                        dir.path());
  ASSERT_EQ(gs.exit_code, 0) << gs.err;

  std::vector<Sheet> drawn_sheets;
  for (int n = 1; n <= kSheets; ++n) {
    SCOPED_TRACE("sheet " + std::to_string(n));
    Sheet drawn = read_png(dir.file("sheet-" + std::to_string(n) + ".png"));
    drawn_sheets.push_back(drawn);
    Sheet read = parse_pbm(read_file(dir.path() / ("gs-" + std::to_string(n) + ".pbm")));
    ASSERT_EQ(read.width, drawn.width);
    ASSERT_EQ(read.height, drawn.height);
    long wrong = 0, ink = 0;
    for (std::size_t i = 0; i < drawn.black.size(); ++i) {
      if (read.black[i] != drawn.black[i]) ++wrong;
      if (drawn.black[i]) ++ink;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(ink, 180 * 203 / 4);
  }
  // The changed pixel is drawn where it is.
  ASSERT_EQ(drawn_sheets.size(), static_cast<std::size_t>(kSheets));
  std::vector<std::size_t> changed_at;
  for (std::size_t i = 0; i < drawn_sheets[0].black.size(); ++i) {
    if (drawn_sheets[0].black[i] != drawn_sheets[2].black[i]) changed_at.push_back(i);
  }
  // The picture is placed on the logical page, 75 dots in and 150 below the top.
  EXPECT_EQ(changed_at, std::vector<std::size_t>{(150 + 200 + 179) * 2550 + 75 + 150 + 3 * 8 + 3});
  // The picture that comes again is one image in the PDF, the changed one another.
  EXPECT_EQ(count(read_file(dir.path() / "job.pdf"), "/ImageMask true"), 2u);
}

}  // namespace
}  // namespace pclrender
