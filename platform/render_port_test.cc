/*
 * Drives the render port from the parsing of a destination to the end of a job, with a shell
 * script in place of the renderer. The script leaves its arguments and its input in files of its
 * own directory, where the tests read them back, and its exit status decides between success and
 * failure.
 */
#include "platform/render_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/test_support.h"

namespace platform {
namespace {

using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

TEST(RenderDestination, ParsesPdfAndPng) {
  // The port number counts from 0, so 0 is described as LPT1 and 2 below as LPT3.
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
  // In turn: no number, two of them, another conversion, another one before the number, and a
  // stray % before it.
  for (const char* bad : {"s.png", "s-%d-%d.png", "s-%s.png", "%n%d", "100%-%d.png"}) {
    EXPECT_FALSE(valid_png_pattern(bad)) << bad;
  }
}

// A stand-in renderer: records its arguments and the job it was given, and exits as told.
class FakeRenderer {
 public:
  explicit FakeRenderer(int exit_code) {
    script_ = dir_.file("fake-pclrender");
    write_file(script_, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + dir_.file("arguments") +
                            "'\ncat > '" + dir_.file("job") + "'\nexit " +
                            std::to_string(exit_code) + "\n");
    ::chmod(script_.c_str(), 0755);
  }
  const std::string& script() const { return script_; }
  std::string arguments() const { return read_file(dir_.file("arguments")); }
  std::string job() const { return read_file(dir_.file("job")); }

 private:
  TempDir dir_;
  std::string script_;
};

// Gives the first failure of open, send or close; the renderer's own comes from close, which runs
// it.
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
  // The escape and the E are separate literals, since E is a hex digit and would be read into
  // \x1b.
  std::string job =
      "\x1b"
      "E" +
      std::string(100000, 'x') + "\f";
  ASSERT_TRUE(print_job(parse_destination("png:a b/s-%d.png", 0).value(), job).ok());
  EXPECT_EQ(renderer.job(), job);
  // One argument each, never through a shell: the space stays inside the name.
  EXPECT_EQ(renderer.arguments(), "-\n--format\npng\n-o\na b/s-%d.png\n");
}

TEST(RenderDestination, FailuresNameTheDestination) {
  FakeRenderer failing(3);
  ScopedEnv program("LASERKIT_PCLRENDER", failing.script());
  Result<void> failed = print_job(parse_destination("pdf:x.pdf", 0).value(), "job");
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().message().find("LPT1 (pdf:x.pdf)"), std::string::npos);
  EXPECT_NE(failed.error().message().find("exited with status 3"), std::string::npos);

  // A path with a slash goes straight to execv, which fails here, and the child exits with 127.
  ScopedEnv missing("LASERKIT_PCLRENDER", "/nonexistent/pclrender");
  failed = print_job(parse_destination("pdf:x.pdf", 0).value(), "job");
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().message().find("could not be run"), std::string::npos);

  // The pattern is refused at the open, before a renderer is run.
  failed = print_job(parse_destination("png:sheet.png", 0).value(), "job");
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().message().find("one %d"), std::string::npos);
}

}  // namespace
}  // namespace platform
