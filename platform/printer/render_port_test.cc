#include "platform/printer/render_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "testsupport/fake_renderer.h"
#include "testsupport/notice_log.h"
#include "testsupport/test_support.h"

namespace platform {
namespace {

using testing::FakeRenderer;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

TEST(RenderDestination, ParsesPdfAndPng) {
  PrinterDestination pdf = parse_destination("pdf:out/listing.pdf", 0).value();
  EXPECT_EQ(pdf.kind, PrinterDestination::Kind::render);
  EXPECT_FALSE(pdf.render_png);
  EXPECT_EQ(pdf.render_output, "out/listing.pdf");
  EXPECT_EQ(pdf.describe(0), "LPT1 (pdf:out/listing.pdf)");
  PrinterDestination png = parse_destination("png:sheet-%d.png", 2).value();
  EXPECT_TRUE(png.render_png);
  EXPECT_EQ(png.describe(2), "LPT3 (png:sheet-%d.png)");
}

TEST(RenderDestination, PngPatternHoldsOneNumber) {
  EXPECT_TRUE(valid_png_pattern("s-%d.png"));
  for (const char* bad : {"s.png", "s-%d-%d.png", "s-%s.png", "%n%d", "100%-%d.png"}) {
    EXPECT_FALSE(valid_png_pattern(bad)) << bad;
  }
}

Result<void> print_job(const PrinterDestination& where, const std::string& bytes) {
  auto port = open_render_port(0, where, where.describe(0));
  if (!port) return port.error();
  auto sent =
      (*port)->send(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
  if (!sent) return sent;
  return (*port)->close();
}

TEST(RenderDestination, RendersTheWholeJobAtClose) {
  FakeRenderer renderer(0);
  ScopedEnv program("LASERKIT_PCLRENDER", renderer.script());
  std::string job =
      "\x1b"
      "E" +
      std::string(100000, 'x') + "\f";
  TempDir out;
  std::filesystem::create_directory(out.path() / "a b");
  std::string pattern = out.file("a b/s-%d.png");
  ASSERT_TRUE(print_job(parse_destination("png:" + pattern, 0).value(), job).ok());
  EXPECT_EQ(renderer.job(), job);
  // One argument each, never through a shell: the space stays inside the name.
  EXPECT_EQ(renderer.arguments(), "-\n--format\npng\n-o\n" + pattern + "\n-v\n");
}

// The program says where the pages went, from the count that the renderer gives with -v; the
// renderer's other lines reach standard error as they were, its -v lines do not.
TEST(RenderDestination, AJobSaysWhereItsPagesWentAndPassesOnTheRenderersMessages) {
  FakeRenderer renderer(0,
                        "pclrender: not drawn: a macro: 2\\npclrender: a warning\\n"
                        "pclrender: 3 sheets, 3 drawn\\n");
  ScopedEnv program("LASERKIT_PCLRENDER", renderer.script());
  TempDir out;
  std::string pattern = out.file("s-%d.png");
  testing::NoticeLog notices;
  int kept = ::dup(STDERR_FILENO);
  int err = ::open(out.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ::dup2(err, STDERR_FILENO);
  Result<void> printed = print_job(parse_destination("png:" + pattern, 0).value(), "job");
  ::dup2(kept, STDERR_FILENO);
  ::close(kept);
  ::close(err);
  ASSERT_TRUE(printed.ok()) << printed.error().message();
  EXPECT_EQ(read_file(out.file("err")), "pclrender: a warning\n");
  EXPECT_EQ(notices.lines(), std::vector<std::string>{"LPT1: drawn into " + out.file("s-1.png") +
                                                      " to " + out.file("s-3.png")});
}

TEST(RenderDestination, FailuresNameTheDestination) {
  FakeRenderer failing(3);
  ScopedEnv program("LASERKIT_PCLRENDER", failing.script());
  TempDir out;
  std::string pdf = "pdf:" + out.file("x.pdf");
  Result<void> failed = print_job(parse_destination(pdf, 0).value(), "job");
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().message().find("LPT1 (" + pdf + ")"), std::string::npos);
  EXPECT_NE(failed.error().message().find("exited with status 3"), std::string::npos);

  ScopedEnv missing("LASERKIT_PCLRENDER", "/nonexistent/pclrender");
  failed = print_job(parse_destination(pdf, 0).value(), "job");
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().message().find("could not be run"), std::string::npos);

  // A place the drawing cannot go fails the job at its start.
  std::string nowhere = "pdf:" + out.file("missing/x.pdf");
  failed = print_job(parse_destination(nowhere, 0).value(), "job");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "LPT1 (" + nowhere + "): No such file or directory");

  failed = print_job(parse_destination("png:sheet.png", 0).value(), "job");
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().message().find("one %d"), std::string::npos);

  // No folder for the job's bytes: the printer is named, and the setting to mend.
  ScopedEnv no_folder("TMPDIR", "/nonexistent");
  failed = print_job(parse_destination(pdf, 0).value(), "job");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(
      failed.error().message(),
      "LPT1 (" + pdf +
          "): cannot make a temporary file in TMPDIR=/nonexistent: No such file or directory");
}

// A PDF named through another user's link in a folder that anyone may write fails the job when
// the printer is opened, before anything is drawn.
TEST(RenderDestination, AnotherUsersLinkAsThePdfFailsTheOpen) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  TempDir out;
  std::string shared = out.file("shared");
  ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  std::string link = shared + "/x.pdf";
  std::filesystem::create_symlink("/dev/null", link);
  ASSERT_EQ(
      ::fchownat(AT_FDCWD, link.c_str(), testing::kNobody, testing::kNobody, AT_SYMLINK_NOFOLLOW),
      0);
  PrinterDestination where = parse_destination("pdf:" + link, 0).value();
  auto port = open_render_port(0, where, where.describe(0));
  ASSERT_FALSE(port);
  EXPECT_EQ(port.error().message(), "LPT1 (pdf:" + link + "): the symbolic link " + link +
                                        " is user nobody's, in " + shared +
                                        ", which other users may write: a link there is "
                                        "followed only when it is yours or the folder owner's");
}

// A failed job leaves no file where there was none.
TEST(RenderDestination, NothingButADrawing) {
  FakeRenderer failing(1);
  ScopedEnv program("LASERKIT_PCLRENDER", failing.script());
  TempDir out;
  Result<void> failed = print_job(parse_destination("pdf:" + out.file("x.pdf"), 0).value(), "job");
  ASSERT_FALSE(failed.ok());
  EXPECT_FALSE(std::filesystem::exists(out.path() / "x.pdf"));
}

// Anyone who can read a directory such as /tmp can lock it: the jobs drawn there are held by a
// lock file of their own instead, which only those who may write it can open.
TEST(RenderDestination, ALockOnTheDirectoryHoldsUpNoJob) {
  FakeRenderer renderer(0);
  ScopedEnv program("LASERKIT_PCLRENDER", renderer.script());
  ScopedEnv notice("LASERKIT_NOTICE_DELAY", "0");
  TempDir out;
  int dir = ::open(out.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  ASSERT_EQ(::flock(dir, LOCK_SH), 0);
  for (const std::string& where :
       {"pdf:" + out.file("listing.pdf"), "png:" + out.file("s-%d.png")}) {
    SCOPED_TRACE(where);
    testing::NoticeLog notices;
    ASSERT_TRUE(print_job(parse_destination(where, 0).value(), "job").ok());
    EXPECT_EQ(notices.lines(), std::vector<std::string>{"LPT1: drawn into " + where.substr(4)});
    EXPECT_FALSE(std::filesystem::exists(where.substr(4) + ".lock"));
  }
  ::close(dir);
}

// In a folder that others may write, another user can put anything at a name beside the PDF:
// a link to a file of their choosing, a pipe that no one reads. No job opens such a name, and
// none leaves one behind.
TEST(RenderDestination, NothingBesideTheOutputIsOpenedOrLeftBehind) {
  FakeRenderer renderer(0);
  ScopedEnv program("LASERKIT_PCLRENDER", renderer.script());
  TempDir runtime;
  ScopedEnv private_folder("XDG_RUNTIME_DIR", runtime.path().string());
  TempDir out;
  std::string victim = out.file("victim");
  std::filesystem::create_symlink(victim, out.file("listing.pdf.lock"));
  ASSERT_EQ(::mkfifo(out.file("s-%d.png.lock").c_str(), 0666), 0);
  for (const std::string& where : {"pdf:" + out.file("listing.pdf"), "png:" + out.file("s-%d.png"),
                                   "pdf:" + out.file("new.pdf")}) {
    SCOPED_TRACE(where);
    ASSERT_TRUE(print_job(parse_destination(where, 0).value(), "job").ok());
  }
  EXPECT_FALSE(std::filesystem::exists(victim));
  EXPECT_FALSE(std::filesystem::exists(out.file("new.pdf.lock")));
  EXPECT_TRUE(std::filesystem::is_empty(runtime.file("laserkit")));
}

}  // namespace
}  // namespace platform
