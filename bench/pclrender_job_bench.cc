// pclrender over a 100-sheet two-up listing job in memory: the interpreter alone, and the
// interpreter drawing every sheet into a PDF that goes to /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "pclrender/cairo_renderer.h"
#include "pclrender/interpreter.h"
#include "pclrender/pcl_parser.h"

namespace {

// The job twoup sends: landscape, 17 pitch, two pages of 66 lines to a sheet with a bar column.
std::string make_listing_job(int sheets) {
  // The literals are split after \x1b because a hex escape takes in as many hex digits as follow,
  // and E is one: "\x1bE" would be read as a single escape.
  std::string job =
      "\x1b"
      "E\x1b&l1O\x1b(s17H\x1b&l5.14C\x1b&l70F\x1b&l7E";
  std::string header =
      "File: /home/user/src/listing.c                    12/31/2026   10:00  --  Page: ";
  // Page numbers run on across sheets: sheet 0 carries 1 and 2, and the last of 100 sheets carries
  // 199 and 200.
  int page = 1;
  for (int sheet = 0; sheet < sheets; ++sheet) {
    for (int side = 0; side < 2; ++side) {
      // Each side sets its own margins, columns 5 to 85 and then 91 to 171, and goes back to row
      // 0. The carriage return after them brings the cursor to the new left margin.
      job += side == 0 ? "\x1b&a0r85m5L\r" : "\x1b&a0r171m91L\r";
      job += header + std::to_string(page++) + "\r\n\r\n";
      for (int line = 0; line < 66; ++line) {
        job += "    for (i = 0; i < n; ++i) total += column[i]; /* line " + std::to_string(line) +
               " */\r\n";
      }
      // The bar column is drawn once a sheet, after the left page. One bar and 67 more make 68
      // rows, the height of a page here: the header, a blank line and 66 lines.
      if (side == 0) {
        job += "\x1b&a0r90m88L\r|";
        for (int bar = 0; bar < 67; ++bar) job += "\r\n|";
      }
    }
    job += '\f';
  }
  // Split for the same reason as the opening reset: E is a hex digit.
  return job +
         "\r\x1b"
         "E";
}

// Adds up the marks of every page, so that the interpreter's work has a result the benchmark can
// use.
class CountingSink : public pclrender::PageSink {
 public:
  std::size_t marks = 0;
  bool emit(const pclrender::Page& page) override {
    marks += page.marks();
    return true;
  }
};

void BM_InterpretListing(benchmark::State& state) {
  // The job is built once, outside the timed loop. It must outlive `bytes`, which only views it.
  std::string job = make_listing_job(100);
  auto bytes = std::span(reinterpret_cast<const unsigned char*>(job.data()), job.size());
  for (auto _ : state) {
    // Sink, interpreter and parser are new in each pass, so no pass starts from the state another
    // left.
    CountingSink sink;
    pclrender::Interpreter interpreter(sink, pclrender::Paper::letter);
    pclrender::PclParser parser(interpreter);
    parser.feed(bytes);
    interpreter.end_job();
    benchmark::DoNotOptimize(sink.marks);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * job.size()));
}
BENCHMARK(BM_InterpretListing)->Unit(benchmark::kMillisecond);

void BM_RenderListingToPdf(benchmark::State& state) {
  std::string job = make_listing_job(100);
  auto bytes = std::span(reinterpret_cast<const unsigned char*>(job.data()), job.size());
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  for (auto _ : state) {
    pclrender::CairoRenderer renderer = pclrender::CairoRenderer::pdf("", null);
    pclrender::Interpreter interpreter(renderer, pclrender::Paper::letter);
    pclrender::PclParser parser(interpreter);
    parser.feed(bytes);
    interpreter.end_job();
    // The renderer is finished after end_job, inside the timed loop, so closing the PDF counts
    // towards the time.
    if (!renderer.finish()) state.SkipWithError(renderer.error().c_str());
  }
  ::close(null);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * job.size()));
}
BENCHMARK(BM_RenderListingToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
