// pclrender under careless and hostile jobs: what it refuses, and that a refused or failed job
// leaves the output that was there.
#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "pclrender/cairo_renderer.h"
#include "pclrender/interpreter.h"
#include "pclrender/render_job.h"
#include "pclrender/test_jobs.h"
#include "testsupport/peer_program.h"
#include "testsupport/pseudo_terminal.h"
#include "testsupport/test_support.h"

namespace pclrender {
namespace {

using testing::font_with_a;
using testing::repeated;

using platform::testing::installed;
using platform::testing::read_file;
using platform::testing::run_program;
using platform::testing::TempDir;
using platform::testing::write_file;

const std::string kExit = "\x1b%-12345X";

// Files whose names begin with a dot, anywhere under `dir`: temporary files left behind.
int temporaries(const std::filesystem::path& dir) {
  int found = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    found += entry.path().filename().string().starts_with(".");
  }
  return found;
}

TEST(PclrenderRefusals, ARefusedOrFailedJobLeavesTheOutputThatWasThere) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    std::string message;
    std::string kept;  // a file that must keep what it held
  };
  const Case cases[] = {
      {"the job as its output",
       {"job.pcl", "-o", "job.pcl"},
       "",
       "pclrender: job.pcl: is the job being drawn; name another output with -o",
       "job.pcl"},
      {"a PDF named after itself",
       {"doc.pdf"},
       "",
       "pclrender: doc.pdf: is the job being drawn; name another output with -o",
       "doc.pdf"},
      {"the job as a PNG sheet",
       {"s-1.png", "-o", "s.png"},
       "",
       "pclrender: s-1.png: is the job being drawn; name another output with -o",
       "s-1.png"},
      {"a PDF document",
       {"doc.pdf", "-o", "out.pdf"},
       "",
       "pclrender: doc.pdf: a PDF document, not PCL 5; pclrender draws PCL 5 only",
       "out.pdf"},
      {"PostScript",
       {"-", "-o", "out.pdf"},
       "%!PS-Adobe-3.0\n",
       "pclrender: standard input: a PostScript document, not PCL 5",
       "out.pdf"},
      {"PCL XL",
       {"-", "-o", "out.pdf"},
       kExit + "@PJL JOB\r\n@PJL ENTER LANGUAGE = PCLXL\r\n) HP-PCL XL;2;0\r\n",
       "pclrender: standard input: a PCL XL job (PJL ENTER LANGUAGE = PCLXL), not PCL 5",
       "out.pdf"},
      {"a job that fails after its first sheet",
       {"-", "-o", "out.pdf"},
       "first sheet\f" + kExit + "%!PS\n",
       "a PostScript document",
       "out.pdf"},
      {"a PNG sheet that cannot be written after the first",
       {"-", "-o", "d%d/s.png"},
       "A\fB\f",
       "pclrender: d2/s.png: No such file or directory",
       "d1/s.png"},
      {"PNG copies past the limit",
       {"-", "-o", "s.png"},
       "\x1b"
       "E\x1b&l999XA\fA\f",
       "pclrender: the job asks for 999 copies of a sheet, and PNG output makes at most 99; draw "
       "it as a PDF",
       "s-1.png"},
      {"PNG sheets past the limit",
       {"-", "-r", "10", "-o", "s.png"},
       repeated("A\f", kMaxPngSheets + 1),
       "pclrender: the job prints more than 1000 sheets",
       "s-1.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir.path() / "job.pcl", "hello\f");
    write_file(dir.path() / "doc.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    write_file(dir.path() / "out.pdf", "yesterday's PDF");
    write_file(dir.path() / "s-1.png", "yesterday's sheet");
    std::filesystem::create_directory(dir.path() / "d1");
    write_file(dir.path() / "d1/s.png", "yesterday's sheet");
    std::string before = read_file(dir.path() / c.kept);
    auto run = run_program(PCLRENDER_PROGRAM, c.arguments, dir.path(), {}, c.input);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(read_file(dir.path() / c.kept), before);
    EXPECT_EQ(temporaries(dir.path()), 0);
  }
}

// Fonts are found when text first needs them: without any, a job of pictures alone is drawn,
// and a job with text fails with the reason and leaves the output that was there.
// A sheet whose file cannot be written fails the job wherever it comes, while other sheets are
// still being written, and every sheet's file keeps what was there.
TEST(PclrenderRefusals, ASheetThatCannotBeWrittenFailsTheJobWhereverItComes) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  struct Case {
    const char* name;
    int full_sheet;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"the first sheet", 1, {}},
      {"a sheet between", 3, {}},
      {"the last sheet", 8, {}},
      {"a sheet in grey", 3, {"--grey"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (int sheet = 1; sheet <= 8; ++sheet) {
      if (sheet == c.full_sheet) continue;
      write_file(dir.path() / ("s-" + std::to_string(sheet) + ".png"), "yesterday's sheet");
    }
    std::string full = "s-" + std::to_string(c.full_sheet) + ".png";
    std::filesystem::create_symlink("/dev/full", dir.path() / full);
    std::vector<std::string> arguments = {"-", "-o", "s.png", "-r", "150"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    auto run =
        run_program(PCLRENDER_PROGRAM, arguments, dir.path(), {}, repeated("A page of text\f", 8));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(full + ": No space left on device"), std::string::npos) << run.err;
    for (int sheet = 1; sheet <= 8; ++sheet) {
      if (sheet == c.full_sheet) continue;
      EXPECT_EQ(read_file(dir.path() / ("s-" + std::to_string(sheet) + ".png")),
                "yesterday's sheet")
          << sheet;
    }
    EXPECT_EQ(temporaries(dir.path()), 0);
  }
}

TEST(PclrenderRefusals, OnlyTextNeedsTheFonts) {
  TempDir dir;
  write_file(dir.path() / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" +
                                            dir.file("cache") + "</cachedir></fontconfig>\n");
  std::vector<std::string> no_fonts = {"FONTCONFIG_FILE=" + dir.file("fonts.conf")};
  write_file(dir.path() / "picture.pcl", "\x1b*r1A\x1b*b2W\xff\x0f\x1b*b2W\x0f\xff\x1b*rB\f");
  write_file(dir.path() / "text.pcl", "hello\f");
  struct Output {
    const char* argument;
    const char* file;
  };
  for (const Output& output : {Output{"out.pdf", "out.pdf"}, Output{"out.png", "out-1.png"}}) {
    SCOPED_TRACE(output.argument);
    write_file(dir.path() / output.file, "yesterday's drawing");
    auto text =
        run_program(PCLRENDER_PROGRAM, {"text.pcl", "-o", output.argument}, dir.path(), no_fonts);
    EXPECT_EQ(text.exit_code, 1);
    EXPECT_NE(text.err.find("fontconfig finds no font"), std::string::npos) << text.err;
    EXPECT_EQ(read_file(dir.path() / output.file), "yesterday's drawing");
    auto picture = run_program(PCLRENDER_PROGRAM, {"picture.pcl", "-o", output.argument},
                               dir.path(), no_fonts);
    EXPECT_EQ(picture.exit_code, 0) << picture.err;
    EXPECT_NE(read_file(dir.path() / output.file), "yesterday's drawing");
  }
  EXPECT_EQ(temporaries(dir.path()), 0);
}

// The PNG files after a drawing are that job's: none of an earlier, longer job stays beside them.
TEST(PclrenderRefusals, PngSheetsAreTheJobsOnly) {
  TempDir dir;
  write_file(dir.path() / "s-x.png", "not a sheet");
  auto ten = run_program(PCLRENDER_PROGRAM, {"-", "-o", "s.png", "-r", "10"}, dir.path(), {},
                         repeated("A\f", 10));
  ASSERT_EQ(ten.exit_code, 0) << ten.err;
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "s-10.png"));
  auto one =
      run_program(PCLRENDER_PROGRAM, {"-", "-o", "s.png", "-r", "10"}, dir.path(), {}, "A\f");
  ASSERT_EQ(one.exit_code, 0) << one.err;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"s-1.png", "s-x.png"}));
}

// Names in `dir`, sorted.
std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Files of the user's under a PNG pattern are no sheets of an earlier job: they stay.
TEST(PclrenderRefusals, FilesThatNoJobDrewUnderThePatternStay) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> users;  // after the one sheet the job draws
  };
  const Case cases[] = {
      {"numbered chapters",
       {"-o", "chapter-%d.txt", "--format", "png"},
       {"chapter-2.txt", "chapter-3.txt", "chapter-4.txt", "chapter-5.txt"}},
      {"bare numbers", {"-o", "%d", "--format", "png"}, {"2", "3"}},
      {"PNG pictures", {"-o", "photo.png"}, {"photo-2.png", "photo-3.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const std::string& name : c.users) write_file(dir.path() / name, "the user's " + name);
    std::vector<std::string> arguments = {"-", "-r", "10"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    auto run = run_program(PCLRENDER_PROGRAM, arguments, dir.path(), {}, "A\f");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (const std::string& name : c.users) {
      EXPECT_EQ(read_file(dir.path() / name), "the user's " + name);
    }
    EXPECT_EQ(names_in(dir.path()).size(), c.users.size() + 1);
  }
}

// Of an earlier job's sheets, only those still as it wrote them go: not one put in another's
// place, one of another pattern, a link, or a sheet that was edited.
TEST(PclrenderRefusals, OnlyTheEarlierJobsOwnSheetsAreRemoved) {
  TempDir dir;
  auto draw = [&](const std::string& output, int sheets) {
    auto run = run_program(PCLRENDER_PROGRAM, {"-", "-r", "10", "-o", output}, dir.path(), {},
                           repeated("A\f", static_cast<std::size_t>(sheets)));
    ASSERT_EQ(run.exit_code, 0) << run.err;
  };
  draw("s.png", 7);
  draw("t.png", 4);
  const std::filesystem::path& at = dir.path();
  std::filesystem::copy_file(at / "s-3.png", at / "kept.png");
  std::filesystem::copy_file(at / "s-4.png", at / "s-2.png",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::rename(at / "t-3.png", at / "s-3.png");
  std::filesystem::remove(at / "s-4.png");
  std::filesystem::create_symlink("kept.png", at / "s-4.png");
  // Read and written again by cairo, which keeps no chunk it does not know.
  cairo_surface_t* edited = cairo_image_surface_create_from_png(dir.file("s-5.png").c_str());
  ASSERT_EQ(cairo_surface_write_to_png(edited, dir.file("s-5.png").c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(edited);
  std::map<std::string, std::string> before;
  for (const std::string& name : names_in(at)) {
    if (!std::filesystem::is_symlink(at / name)) before[name] = read_file(at / name);
  }

  draw("s.png", 1);
  EXPECT_EQ(names_in(at),
            (std::vector<std::string>{"kept.png", "s-1.png", "s-2.png", "s-3.png", "s-4.png",
                                      "s-5.png", "t-1.png", "t-2.png", "t-4.png"}));
  for (const char* name : {"kept.png", "s-2.png", "s-3.png", "s-5.png", "t-4.png"}) {
    EXPECT_TRUE(read_file(at / name) == before[name]) << name;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(at / "s-4.png"));
}

// Through the drawing: a character of no dots draws nothing, one that no picture can hold is
// passed over and counted, and the rest of the job is drawn.
TEST(PclrenderRefusals, ACharacterThatCannotBeDrawnIsPassedOver) {
  struct Case {
    const char* name;
    std::string font;
    std::string listed;
  };
  const Case cases[] = {
      {"of no dots", font_with_a(0, 0, ""), "1 sheets, 1 drawn"},
      {"wider than a picture", font_with_a(32768, 1, std::string(4096, '\xff')),
       "not drawn: downloaded character not taken: 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* output : {"out.pdf", "s.png"}) {
      TempDir dir;
      auto run = run_program(PCLRENDER_PROGRAM, {"-", "-v", "-o", output}, dir.path(), {},
                             c.font + "AB\f");
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_NE(run.err.find(c.listed), std::string::npos) << run.err;
    }
  }
}

TEST(PclrenderRefusals, WhatTheRunShowsAndWhereItWillNotWrite) {
  TempDir dir;
  auto version = run_program(PCLRENDER_PROGRAM, {"--version"}, dir.path());
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_TRUE(version.out.starts_with("pclrender (laserkit) ")) << version.out;
  for (const char* what : {"--help", "--version"}) {
    SCOPED_TRACE(what);
    auto full = run_program(
        "/bin/sh", {"-c", "exec \"$0\" \"$1\" >/dev/full", PCLRENDER_PROGRAM, what}, dir.path());
    EXPECT_EQ(full.exit_code, 1);
    EXPECT_NE(full.err.find("pclrender: standard output: No space left on device"),
              std::string::npos)
        << full.err;
  }
  auto nothing = run_program(PCLRENDER_PROGRAM, {"-", "-o", "out.pdf"}, dir.path(), {},
                             "\x1b"
                             "E");
  EXPECT_EQ(nothing.exit_code, 0);
  EXPECT_TRUE(nothing.err.starts_with("pclrender: the job printed no sheet; nothing written\n"))
      << nothing.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.pdf"));

  // Standard output a terminal, as in `cat job.pcl | pclrender`: refused before the job is read.
  platform::testing::PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  int line = ::open(terminal.name().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(line, 0);
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{"-"}, std::vector<std::string>{"-", "-o", terminal.name()}}) {
    SCOPED_TRACE(arguments.back());
    using platform::testing::Launch;
    auto run = platform::testing::launch(
        PCLRENDER_PROGRAM, arguments, dir.path(), {},
        Launch{.output = Launch::Output::descriptor, .output_descriptor = line});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("is a terminal, where a drawing is unreadable; name a file with -o"),
              std::string::npos)
        << run.err;
  }
  ::close(line);
}

// An output that is a pipe nobody reads yet: the wait is told, and the drawing goes there once
// a reader comes.
TEST(PclrenderRefusals, APipeWithoutAReaderIsWaitedForAndToldOf) {
  TempDir dir;
  std::string pipe = dir.file("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  platform::testing::StartedProgram render(PCLRENDER_PROGRAM, {"-", "-o", pipe}, dir.path(),
                                           {"LASERKIT_NOTICE_DELAY=0.05"});
  render.write("A\f");
  std::string told = pipe + ": waiting for a program to read this named pipe";
  for (int i = 0; i < 1000 && render.err().find(told) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(render.err().find(told), std::string::npos) << render.err();
  std::string drawn;
  std::thread reader([&] { drawn = read_file(pipe); });
  auto run = render.finish();
  reader.join();
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(drawn.starts_with("%PDF")) << drawn.substr(0, 8);
}

// A PDF page holds a sheet as text and rules up to a count of marks and of changes between
// them; a sheet past either is one picture on its page, and -v says so.
TEST(PclrenderRefusals, ASheetPastWhatAPdfPageHoldsAsTextIsOnePicture) {
  if (!installed(PCLRENDER_PDFTOTEXT)) GTEST_SKIP() << "no poppler-utils";
  // Rules of a dot at one spot, 2 bytes each; or black and white in turn.
  auto rules = [](std::size_t count) {
    return "\x1b&a0h0V\x1b*c1a1b" + repeated("0p", count - 1) + "0P";
  };
  auto shades = [](std::size_t changes) {
    return "\x1b&a0h0V\x1b*c1a1b" + repeated("0p1p", (changes + 1) / 2) + "0P";
  };
  struct Case {
    const char* name;
    std::string at_limit;
    std::string past_it;
  };
  const std::size_t marks = CairoRenderer::kMaxVectorMarks - std::string("sheet").size();
  const Case cases[] = {
      {"marks", rules(marks), rules(marks + 1)},
      {"changes of shade", shades(CairoRenderer::kMaxVectorChanges - 1),
       shades(CairoRenderer::kMaxVectorChanges + 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir.path() / "job.pcl", "sheet" + c.at_limit + "\fsheet" + c.past_it + "\f");
    auto run = run_program(PCLRENDER_PROGRAM, {"job.pcl", "-v"}, dir.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("pclrender: 1 sheets drawn as 1-bit pictures at 600 dpi"),
              std::string::npos)
        << run.err;
    for (const char* page : {"1", "2"}) {
      auto text =
          run_program(PCLRENDER_PDFTOTEXT, {"-f", page, "-l", page, "job.pdf", "-"}, dir.path());
      ASSERT_EQ(text.exit_code, 0) << text.err;
      EXPECT_EQ(text.out.find("sheet") != std::string::npos, std::string(page) == "1") << page;
    }
  }
}

#if !defined(__SANITIZE_ADDRESS__)
// Sheets of as many marks as a sheet may hold, to PDF and to PNG at the finest resolution, each
// drawn within the address space of the memory bound.
TEST(PclrenderRefusals, TheFullestSheetsAreDrawnWithinTheMemoryBound) {
  const std::size_t marks = Interpreter::kMaxMarksPerPage;
  struct Case {
    const char* name;
    std::string job;
  };
  const Case cases[] = {
      {"rules at one spot", "\x1b*c3a3b" + repeated("0p", marks - 1) + "0P\f"},
      {"overstruck lines of characters", repeated(std::string(80, 'W') + "\r", marks / 80) + "\f"},
  };
  constexpr int kBoundKiB = 256 * 1024;  // the bound that pclrender(1) gives
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir.path() / "job.pcl", c.job);
    for (std::vector<std::string> output :
         {std::vector<std::string>{"out.pdf"}, std::vector<std::string>{"s.png", "-r", "600"}}) {
      SCOPED_TRACE(output[0]);
      std::vector<std::string> arguments = {
          "-c", "ulimit -v " + std::to_string(kBoundKiB) + " && exec \"$0\" \"$@\"",
          PCLRENDER_PROGRAM, "job.pcl", "-o"};
      arguments.insert(arguments.end(), output.begin(), output.end());
      auto run = run_program("/bin/sh", arguments, dir.path());
      EXPECT_EQ(run.exit_code, 0) << run.err;
    }
  }
}

#endif

#if !defined(__SANITIZE_ADDRESS__)
// Under a memory limit that the job's second sheet goes past: a message, status 1, and neither
// the first sheet's temporary file nor a change to the file that was there.
TEST(PclrenderRefusals, RunningOutOfMemoryFailsTheJobAndLeavesNoTemporaryFile) {
  TempDir dir;
  write_file(dir.path() / "out.pdf", "yesterday's PDF");
  // 64 blocks of 300 by 3300 dots at 300 dpi, one stored row repeated by delta-row compression.
  std::string block = "\x1b&a0V\x1b*t300R\x1b*b0M\x1b*r1A\x1b*b300W" + std::string(300, '\xff') +
                      "\x1b*b3M" + repeated("\x1b*b0W", 3300) + "\x1b*rB";
  std::string job =
      "\x1b"
      "Efirst sheet\f" +
      repeated(block, 64) + "\f";
  auto run = run_program("/bin/sh",
                         {"-c", "ulimit -v 70000 && exec \"$0\" - -o out.pdf", PCLRENDER_PROGRAM},
                         dir.path(), {}, job);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("pclrender: out of memory"), std::string::npos) << run.err;
  EXPECT_EQ(read_file(dir.path() / "out.pdf"), "yesterday's PDF");
  EXPECT_EQ(temporaries(dir.path()), 0);
}
#endif

}  // namespace
}  // namespace pclrender

namespace pclrender {
namespace {

bool running(pid_t pid) {
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  std::size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

// twoup ended by SIGTERM while its job is drawn into a PDF: the renderer ends with it, before
// the destination is given up, so that no orphan writes over the next job's drawing.
TEST(PclrenderRefusals, ARendererEndsWithItsInterruptedJob) {
  TempDir dir;
  write_file(dir.path() / "a.txt", "one\n");
  std::string renderer = dir.file("slow-pclrender");
  write_file(renderer, "#!/bin/sh\necho $$ > '" + dir.file("pid") + "'\nexec sleep 30\n");
  ::chmod(renderer.c_str(), 0755);
  platform::testing::StartedProgram twoup(
      TWOUP_PROGRAM, {"a.txt"}, dir.path(),
      {"LASERKIT_PCLRENDER=" + renderer, "LPT1=pdf:" + dir.file("x.pdf")});
  for (int i = 0; i < 1000 && read_file(dir.path() / "pid").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string pid_text = read_file(dir.path() / "pid");
  ASSERT_FALSE(pid_text.empty());
  pid_t pid = std::stoi(pid_text);
  ::kill(twoup.pid(), SIGTERM);
  auto run = twoup.finish();
  EXPECT_EQ(run.exit_code, -1);
  bool ended = !running(pid);
  if (!ended) ::kill(pid, SIGKILL);
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace pclrender
