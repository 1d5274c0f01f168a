// The printouts of the package's own programs, rendered and read back by independent readers:
// poppler's pdftotext and pdfinfo for the PDFs, netpbm's macptopbm for the pictures.
#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <thread>

#include "pclrender/cairo_renderer.h"
#include "pclrender/interpreter.h"
#include "printfilter/filter.h"
#include "printfilter/filter_bulk.h"
#include "testsupport/peer_program.h"
#include "testsupport/test_support.h"

namespace pclrender {
namespace {

using platform::testing::installed;
using platform::testing::read_file;
using platform::testing::run_program;
using platform::testing::TempDir;
using platform::testing::write_file;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string trimmed(const std::string& s) {
  std::size_t first = s.find_first_not_of(" \f");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \f") + 1 - first);
}

int pdf_pages(const std::string& pdf, const std::filesystem::path& dir) {
  auto info = run_program(PCLRENDER_PDFINFO, {pdf}, dir);
  EXPECT_EQ(info.exit_code, 0) << info.err;
  for (const std::string& line : lines_of(info.out)) {
    if (line.starts_with("Pages:")) return std::stoi(line.substr(6));
  }
  return -1;
}

// A listing of 250 numbered lines, two-up: sheet 1 holds lines 1-132, sheet 2 lines 133-250.
TEST(PclrenderProgram, TwoupListingReadsBackRowByRow) {
  if (!installed(PCLRENDER_PDFTOTEXT) || !installed(PCLRENDER_PDFINFO))
    GTEST_SKIP() << "no poppler-utils";
  TempDir dir;
  constexpr int kLines = 250;
  std::string text;
  for (int i = 1; i <= kLines; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "L%03d text of line %d\n", i, i);
    text += line;
  }
  write_file(dir.path() / "a.txt", text);
  auto twoup = run_program(TWOUP_PROGRAM, {"a.txt"}, dir.path(), {"LPT1=" + dir.file("job.pcl")});
  ASSERT_EQ(twoup.exit_code, 0) << twoup.err;
  std::string job = read_file(dir.path() / "job.pcl");
  int ejects = static_cast<int>(std::count(job.begin(), job.end(), '\f'));
  ASSERT_EQ(ejects, 2);

  auto render = run_program(PCLRENDER_PROGRAM, {"job.pcl"}, dir.path());
  ASSERT_EQ(render.exit_code, 0) << render.err;
  ASSERT_EQ(pdf_pages(dir.file("job.pdf"), dir.path()), ejects);

  std::string name = (std::filesystem::canonical(dir.path()) / "a.txt").string();
  int line_number = 1;
  for (int sheet = 1; sheet <= ejects; ++sheet) {
    SCOPED_TRACE("sheet " + std::to_string(sheet));
    auto read = run_program(
        PCLRENDER_PDFTOTEXT,
        {"-layout", "-f", std::to_string(sheet), "-l", std::to_string(sheet), "job.pdf", "-"},
        dir.path());
    ASSERT_EQ(read.exit_code, 0) << read.err;
    std::vector<std::string> rows;
    for (const std::string& line : lines_of(read.out)) {
      if (!trimmed(line).empty()) rows.push_back(line);
    }
    // Every row of the sheet carries a separator bar: 68 rows, header and blank row included.
    ASSERT_EQ(rows.size(), 68u);
    std::vector<std::string> left(68), right(68);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      std::size_t bar = rows[r].find('|');
      ASSERT_NE(bar, std::string::npos) << rows[r];
      left[r] = trimmed(rows[r].substr(0, bar));
      right[r] = trimmed(rows[r].substr(bar + 1));
    }
    for (std::vector<std::string>* page : {&left, &right}) {
      int page_number = 2 * sheet - (page == &left ? 1 : 0);
      char header_end[32];
      std::snprintf(header_end, sizeof header_end, "Page: %03d", page_number);
      const std::string& header = (*page)[0];
      if (line_number > kLines) {
        EXPECT_EQ(header, "");
        continue;
      }
      EXPECT_TRUE(header.starts_with("File: " + name)) << header;
      if (name.size() <= 40) {
        EXPECT_TRUE(header.ends_with(header_end)) << header;
      }
      EXPECT_EQ((*page)[1], "");
      for (int r = 2; r < 68; ++r) {
        char expected[64] = "";
        if (line_number <= kLines) {
          std::snprintf(expected, sizeof expected, "L%03d text of line %d", line_number,
                        line_number);
        }
        ++line_number;
        EXPECT_EQ((*page)[r], expected) << "row " << r;
      }
    }
  }
  EXPECT_GT(line_number, kLines);
}

// The rows of the first sheet lie where the PCL puts them: text rows start at the top margin of
// 7 lines at a VMI of 5.14/48 inch, one VMI apart; the pages start at columns 5 and 91 of 17 pitch.
TEST(PclrenderProgram, TwoupRowsAndColumnsInPlace) {
  if (!installed(PCLRENDER_PDFTOTEXT)) GTEST_SKIP() << "no poppler-utils";
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 132; ++i) text += "W" + std::to_string(i) + " x\n";
  write_file(dir.path() / "a.txt", text);
  ASSERT_EQ(
      run_program(TWOUP_PROGRAM, {"a.txt"}, dir.path(), {"LPT1=" + dir.file("job.pcl")}).exit_code,
      0);
  ASSERT_EQ(run_program(PCLRENDER_PROGRAM, {"job.pcl"}, dir.path()).exit_code, 0);
  auto read =
      run_program(PCLRENDER_PDFTOTEXT, {"-bbox", "-f", "1", "-l", "1", "job.pdf", "-"}, dir.path());
  ASSERT_EQ(read.exit_code, 0);
  constexpr double kPointsPerDot = 72.0 / 300;
  const double vmi = 5.14 * 300 / 48;
  const double hmi = 18;  // 17 pitch selects the 16.67-pitch font, 18 dots
  const double first_baseline = 7 * vmi + 0.75 * vmi;
  int seen = 0;
  double baseline_to_bottom = NAN;
  for (const std::string& line : lines_of(read.out)) {
    double x_min, y_min, x_max, y_max;
    char word[32];
    if (std::sscanf(line.c_str(),
                    " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%31[^<]", &x_min,
                    &y_min, &x_max, &y_max, word) != 5 ||
        word[0] != 'W') {
      continue;
    }
    int n = std::atoi(word + 1);
    bool on_left = n <= 66;
    int row = 2 + (on_left ? n - 1 : n - 67);
    double column = on_left ? 5 : 91;
    EXPECT_NEAR(x_min, (60 + column * hmi) * kPointsPerDot, 0.5) << word;
    double baseline = (first_baseline + row * vmi) * kPointsPerDot;
    if (std::isnan(baseline_to_bottom)) baseline_to_bottom = y_max - baseline;
    EXPECT_NEAR(y_max - baseline, baseline_to_bottom, 0.05) << word;
    ++seen;
  }
  EXPECT_EQ(seen, 132);
  EXPECT_LT(std::abs(baseline_to_bottom), 4.0);  // the descent of an 8.5-point face at most
}

// A P4 image as rows of bytes.
struct Pbm {
  int width = 0, height = 0;
  std::string bits;
  bool black(int x, int y) const {
    return (bits[static_cast<std::size_t>(y) * ((width + 7) / 8) + x / 8] >> (7 - x % 8)) & 1;
  }
};

Pbm parse_pbm(const std::string& image) {
  Pbm pbm;
  std::istringstream in(image);
  std::string magic;
  in >> magic >> pbm.width >> pbm.height;
  in.get();
  if (magic != "P4") return {};
  pbm.bits = image.substr(static_cast<std::size_t>(in.tellg()));
  return pbm;
}

TEST(PclrenderProgram, ZovPicturesPixelForPixel) {
  if (!installed(PCLRENDER_MACPTOPBM)) GTEST_SKIP() << "netpbm's macptopbm is not installed";
  std::vector<std::filesystem::path> pictures = {PCLRENDER_SAMPLES "/zov/sunrise.mac"};
  const bool have_fixture = std::filesystem::exists(PCLRENDER_FIXTURES "/femhead1.mac");
  if (have_fixture) pictures.push_back(PCLRENDER_FIXTURES "/femhead1.mac");
  TempDir dir;
  for (const auto& picture : pictures) {
    auto decoded = run_program(PCLRENDER_MACPTOPBM, {picture.string()}, dir.path());
    ASSERT_EQ(decoded.exit_code, 0) << decoded.err;
    Pbm pbm = parse_pbm(decoded.out);
    ASSERT_EQ(pbm.width, 576);
    ASSERT_EQ(pbm.height, 720);
    for (int resolution : {100, 150, 300}) {
      SCOPED_TRACE(picture.filename().string() + " at " + std::to_string(resolution));
      auto zov = run_program(
          ZOV_PROGRAM, {picture.string(), "job.pcl", "-p", std::to_string(resolution)}, dir.path());
      ASSERT_EQ(zov.exit_code, 0) << zov.err;
      std::filesystem::remove(dir.path() / "sheet-1.png");
      auto render =
          run_program(PCLRENDER_PROGRAM, {"job.pcl", "-r", "300", "-o", "sheet.png"}, dir.path());
      ASSERT_EQ(render.exit_code, 0) << render.err;
      cairo_surface_t* png = cairo_image_surface_create_from_png(dir.file("sheet-1.png").c_str());
      ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
      ASSERT_EQ(cairo_image_surface_get_width(png), 2550);
      ASSERT_EQ(cairo_image_surface_get_height(png), 3300);
      const unsigned char* data = cairo_image_surface_get_data(png);
      int stride = cairo_image_surface_get_stride(png);
      auto device_black = [&](int x, int y) {
        std::uint32_t pixel;
        std::memcpy(&pixel, data + y * stride + x * 4, 4);
        return (pixel & 0xFFFFFF) < 0x808080;
      };
      // 810 decipoints right of the logical page (75 dots in), 360 below the top margin.
      const int x0 = 75 + 337;  // 337.5 dots: from a half dot, the dot before
      const int y0 = 150 + 150;
      const int scale = 300 / resolution;
      long wrong = 0;
      for (int y = y0 - 2; y < y0 + 736 * scale + 2; ++y) {
        for (int x = x0 - 2; x < x0 + 592 * scale + 2; ++x) {
          int dx = (x - x0) >= 0 ? (x - x0) / scale : -1;
          int dy = (y - y0) >= 0 ? (y - y0) / scale : -1;
          bool expected = false;
          if (dx >= 0 && dx < 592 && dy >= 0 && dy < 736) {
            bool frame = dx < 8 || dx >= 584 || dy < 8 || dy >= 728;
            expected = frame || pbm.black(dx - 8, dy - 8);
          }
          if (device_black(x, y) != expected) ++wrong;
        }
      }
      cairo_surface_destroy(png);
      EXPECT_EQ(wrong, 0);
    }
  }
  if (!have_fixture) {
    GTEST_SKIP() << "femhead1.mac of the shared fixtures is not beside this source tree; only "
                    "the sample was compared";
  }
}

// A PNG's bit depth, from its header.
int png_depth(const std::string& png) {
  return png.size() > 24 && png.compare(1, 3, "PNG") == 0 ? static_cast<unsigned char>(png[24])
                                                          : -1;
}

// Sheets come out at one bit a pixel, as the printer prints them, whatever they hold; grey is
// asked for. Netpbm's reader sees the pixels that cairo's reader sees.
TEST(PclrenderProgram, PngSheetsAreOneBitUnlessGreyIsAsked) {
  const std::string esc = "\x1b";
  struct Case {
    const char* name;
    std::string job;
    std::vector<std::string> options;
    int depth;
  };
  const std::string text = esc + "E" + "Text as the printer's own font prints it\r\n\f";
  const std::string shade = esc + "E" + esc + "*p300x300Y" + esc + "*c600a300b25g2P" + "a\f";
  std::string raster = esc + "E" + esc + "*t300R" + esc + "*r1A";
  for (int row = 0; row < 40; ++row) raster += esc + "*b4W" + "\xF0\x0F\xFF\x81";
  raster += esc + "*rB\f";
  const Case cases[] = {
      {"text", text, {}, 1},     {"text in grey", text, {"--grey"}, 8},
      {"a shade", shade, {}, 1}, {"a shade in grey", shade, {"--grey"}, 8},
      {"raster", raster, {}, 1}, {"raster in grey, still black and white", raster, {"--grey"}, 1},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir.file("job.pcl"), c.job);
    std::vector<std::string> arguments = {"job.pcl", "-r", "150", "-o", "sheet.png"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    auto render = run_program(PCLRENDER_PROGRAM, arguments, dir.path());
    ASSERT_EQ(render.exit_code, 0) << render.err;
    EXPECT_EQ(png_depth(read_file(dir.file("sheet-1.png"))), c.depth);
    if (c.depth != 1 || !installed(PCLRENDER_PNGTOPNM)) continue;
    auto decoded = run_program(PCLRENDER_PNGTOPNM, {"sheet-1.png"}, dir.path());
    ASSERT_EQ(decoded.exit_code, 0) << decoded.err;
    Pbm pbm = parse_pbm(decoded.out);
    ASSERT_EQ(pbm.width, 1275);
    ASSERT_EQ(pbm.height, 1650);
    cairo_surface_t* png = cairo_image_surface_create_from_png(dir.file("sheet-1.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    const unsigned char* data = cairo_image_surface_get_data(png);
    int stride = cairo_image_surface_get_stride(png);
    long black = 0;
    long wrong = 0;
    for (int y = 0; y < pbm.height; ++y) {
      for (int x = 0; x < pbm.width; ++x) {
        std::uint32_t pixel;
        std::memcpy(&pixel, data + y * stride + x * 4, 4);
        black += pbm.black(x, y);
        wrong += pbm.black(x, y) != ((pixel & 0xFF) < 0x80);
      }
    }
    cairo_surface_destroy(png);
    EXPECT_GT(black, 100);
    EXPECT_EQ(wrong, 0);
  }
}

class Sheets : public PageSink {
 public:
  std::vector<Page> pages;
  bool emit(const Page& page) override {
    pages.push_back(page);
    return true;
  }
};

std::vector<Page> through_filter(const std::string& text) {
  printfilter::FilterState state;
  printfilter::reset_filter(state);
  printfilter::PrinterOutput out;
  printfilter::filter_bytes(
      state, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), out);
  Sheets sheets;
  Interpreter interpreter(sheets, Paper::letter);
  PclParser parser(interpreter);
  parser.feed(out.bytes());
  parser.finish();
  interpreter.end_job();
  return sheets.pages;
}

// Columns of the marks on the first line of the first sheet, one per cell, overstrikes folded.
std::vector<std::pair<int, char32_t>> cells(const Page& page, float baseline) {
  std::vector<std::pair<int, char32_t>> found;
  for (const TextMark& mark : page.text) {
    if (std::abs(mark.y - baseline) > 0.01f) continue;
    int column = static_cast<int>(std::floor((mark.x - 75) / 30 + 0.01));
    if (found.empty() || found.back().first != column) found.emplace_back(column, mark.code);
  }
  return found;
}

TEST(PclrenderProgram, MarkerFilterBoldKeepsColumns) {
  std::vector<Page> plain = through_filter("Sales rose by twelve per cent this quarter\r\n");
  std::vector<Page> bold = through_filter("Sales rose by |B|twelve per cent|B| this quarter\r\n");
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(bold.size(), 1u);
  EXPECT_EQ(cells(bold[0], 187.5f), cells(plain[0], 187.5f));
  // Each bold character is struck three times, 4 decipoints apart.
  int strikes = 0;
  for (const TextMark& mark : bold[0].text) {
    if (mark.code == U't' && mark.x >= 75 + 14 * 30 && mark.x < 75 + 15 * 30) ++strikes;
  }
  EXPECT_EQ(strikes, 3);

  // Drawn, the bold word is darker than the plain one in the same cells.
  auto ink = [](const Page& page) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2550, 300);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    CairoRenderer renderer = CairoRenderer::png("unused-%d.png", 300);
    renderer.draw(cr, page, 1, Surface::colour);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    long dark = 0;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 140; y < 200; ++y) {
      for (int x = 75 + 14 * 30; x < 75 + 29 * 30; ++x) dark += 255 - data[y * stride + x * 4];
    }
    cairo_surface_destroy(surface);
    return dark;
  };
  EXPECT_GT(ink(bold[0]), ink(plain[0]) * 12 / 10);
}

TEST(PclrenderProgram, MarkerFilterUnderlineScriptsAndOrientation) {
  std::vector<Page> pages =
      through_filter("a |U|north east|U| H|V|2|R|O x|R|2|V|\r\nportrait|L|landscape|P|again\r\n");
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_FALSE(pages[0].landscape);
  EXPECT_TRUE(pages[1].landscape);
  EXPECT_FALSE(pages[2].landscape);

  const Page& first = pages[0];
  ASSERT_EQ(first.rules.size(), 1u);  // one underline under "north east"
  EXPECT_NEAR(first.rules[0].x, 75 + 2 * 30, 0.01);
  EXPECT_NEAR(first.rules[0].width, 10 * 30, 0.01);
  EXPECT_GT(first.rules[0].y, 187.5);
  // The subscript 2 is 45 decipoints below the line, the superscript 2 as far above it.
  std::vector<float> twos;
  for (const TextMark& mark : first.text) {
    if (mark.code == U'2') twos.push_back(mark.y);
  }
  ASSERT_EQ(twos.size(), 2u);
  EXPECT_NEAR(twos[0], 187.5 + 18.75, 0.01);
  EXPECT_NEAR(twos[1], 187.5 - 18.75, 0.01);
  for (const TextMark& mark : first.text) {
    if (mark.code == U'O') {
      EXPECT_NEAR(mark.y, 187.5, 0.01);
    }
  }
}

TEST(PclrenderProgram, MarkedUpLetterRenders) {
  if (!installed(PCLRENDER_PDFTOTEXT)) GTEST_SKIP() << "no poppler-utils";
  TempDir dir;
  std::string letter = read_file(PCLRENDER_SAMPLES "/zenko/marked-up-letter.txt");
  ASSERT_FALSE(letter.empty());
  std::vector<Page> pages = through_filter(letter);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages[0].landscape);
  CairoRenderer renderer = CairoRenderer::pdf(dir.file("letter.pdf"));
  ASSERT_TRUE(renderer.emit(pages[0]));
  ASSERT_TRUE(renderer.finish()) << renderer.error();
  auto read = run_program(PCLRENDER_PDFTOTEXT, {"-layout", "letter.pdf", "-"}, dir.path());
  ASSERT_EQ(read.exit_code, 0);
  EXPECT_NE(read.out.find("Sales rose by twelve per cent this quarter"), std::string::npos)
      << read.out;
  EXPECT_NE(read.out.find("Quarterly report"), std::string::npos);
}

TEST(PclrenderProgram, FailuresAreReported) {
  TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int exit_code;
    std::string message;
  };
  write_file(dir.path() / "job.pcl", "hello\f");
  const Case cases[] = {
      {"a job that does not open", {"missing.pcl"}, 1, "missing.pcl: No such file or directory"},
      {"an output that cannot be written",
       {"job.pcl", "-o", "no/such/dir/x.pdf"},
       1,
       "no/such/dir/x.pdf"},
      {"a PNG that cannot be written", {"job.pcl", "-o", "no/such/x.png"}, 1, "no/such/x-1.png"},
      {"a wrong option", {"job.pcl", "-q"}, 2, "unknown option -q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = run_program(PCLRENDER_PROGRAM, c.arguments, dir.path());
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  auto full = run_program(PCLRENDER_PROGRAM, {"job.pcl", "-o", "/dev/full"}, dir.path());
  EXPECT_EQ(full.exit_code, 1);
  EXPECT_NE(full.err.find("/dev/full"), std::string::npos) << full.err;
}

// A drawing cut short (Ctrl+C while the job still comes in) leaves the file that was there, and
// neither a half-written PDF nor its temporary file.
TEST(PclrenderProgram, AnInterruptedDrawingLeavesTheFileThatWasThere) {
  TempDir dir;
  write_file(dir.path() / "out.pdf", "yesterday's PDF");
  auto temporaries = [&] {
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      found += entry.path().filename().string().starts_with(".out.pdf.");
    }
    return found;
  };
  platform::testing::StartedProgram render(PCLRENDER_PROGRAM, {"-", "-o", "out.pdf"}, dir.path(),
                                           {});
  render.write("first sheet\f");  // drawn as soon as it is ejected
  for (int i = 0; i < 500 && temporaries() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(temporaries(), 1);
  ::kill(render.pid(), SIGINT);
  // The job's end must not come first: the input stays open until the signal has done its work.
  for (int i = 0; i < 500 && temporaries() != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(render.finish().exit_code, -1);
  EXPECT_EQ(read_file(dir.path() / "out.pdf"), "yesterday's PDF");
  EXPECT_EQ(temporaries(), 0);

  // Complete, it takes the name.
  auto whole = run_program(PCLRENDER_PROGRAM, {"-", "-o", "out.pdf"}, dir.path(), {}, "a\f");
  ASSERT_EQ(whole.exit_code, 0) << whole.err;
  EXPECT_TRUE(read_file(dir.path() / "out.pdf").starts_with("%PDF"));
  EXPECT_EQ(temporaries(), 0);
}

}  // namespace
}  // namespace pclrender

namespace pclrender {
namespace {

TEST(PclrenderProgram, VerboseListsWhatWasNotDrawn) {
  TempDir dir;
  write_file(dir.path() / "job.pcl",
             "\x1b"
             "E\x1b*v2N\x1b*v2N\x1b%0BIN;ZZ;\x1b%0Aok\f\f");
  auto run = run_program(PCLRENDER_PROGRAM, {"job.pcl", "-v", "--pages", "2"}, dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("not drawn: ESC *v#N: 2\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("not drawn: HP-GL/2 ZZ: 1\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("2 sheets, 1 drawn"), std::string::npos) << run.err;
}

TEST(PclrenderProgram, PdfPrinterDestination) {
  if (!installed(PCLRENDER_PDFINFO)) GTEST_SKIP() << "no poppler-utils";
  TempDir dir;
  write_file(dir.path() / "a.txt", "one\ntwo\n\fthree\n");
  std::vector<std::string> settings = {"LASERKIT_PCLRENDER=" PCLRENDER_PROGRAM,
                                       "LPT1=pdf:" + dir.file("listing.pdf")};
  auto twoup = run_program(TWOUP_PROGRAM, {"a.txt"}, dir.path(), settings);
  ASSERT_EQ(twoup.exit_code, 0) << twoup.err;
  EXPECT_EQ(pdf_pages(dir.file("listing.pdf"), dir.path()), 1);

  // A renderer that fails is a printer that failed: twoup's exit code 255, the place named.
  settings[0] = "LASERKIT_PCLRENDER=/bin/false";
  twoup = run_program(TWOUP_PROGRAM, {"a.txt"}, dir.path(), settings);
  EXPECT_EQ(twoup.exit_code, 255);
  EXPECT_NE(twoup.err.find("pdf:" + dir.file("listing.pdf")), std::string::npos) << twoup.err;
}

// pdf:- puts the PDF alone on standard output: the programs' own lines go to standard error.
TEST(PclrenderProgram, PdfOnStandardOutputHoldsNothingElse) {
  if (!installed(PCLRENDER_PDFINFO)) GTEST_SKIP() << "no poppler-utils";
  TempDir dir;
  write_file(dir.path() / "a.txt", "one\ntwo\n\fthree\n");
  const std::vector<std::string> settings = {"LASERKIT_PCLRENDER=" PCLRENDER_PROGRAM, "LPT1=pdf:-"};
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;
    const char* says;  // on standard error
  };
  const Case cases[] = {
      {"twoup", TWOUP_PROGRAM, {"a.txt"}, "Now printing "},
      {"zov", ZOV_PROGRAM, {PCLRENDER_SAMPLES "/zov/sunrise.mac", "LPT1"}, "Complete at "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = run_program(c.program, c.arguments, dir.path(), settings);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("%PDF-")) << run.out.substr(0, 40);
    EXPECT_TRUE(run.out.ends_with("%%EOF\n"));
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    write_file(dir.path() / "out.pdf", run.out);
    EXPECT_EQ(pdf_pages(dir.file("out.pdf"), dir.path()), 1);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "-.lock"));
}

}  // namespace
}  // namespace pclrender
