// filter_char (byte by byte, and in bulk through filter_bytes) over large inputs: plain text,
// program text, marked-up text with bold passages, and PCL with raster rows.
// PRINTFILTER_BENCH_INPUT names a file to measure as well (used by printfilter_compare.sh).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "printfilter/filter.h"
#include "printfilter/filter_bulk.h"

namespace {

// 8 MiB. The makers below append whole units until they reach it, so an input may run over by less
// than one unit, and none ends in the middle of a line or a raster row.
constexpr std::size_t kInputSize = 8 << 20;

std::string plain_text() {
  const std::string line =
      "The quick brown fox jumps over the lazy dog, 0123456789 times a day.\r\n";
  std::string text;
  while (text.size() < kInputSize) text += line;
  return text;
}

// Program text as lpcopy sends it: LF line ends, tabs, bars that form no marker, a form feed
// now and then.
std::string program_text() {
  const std::string lines =
      "int main(int argc, char** argv) {\n"
      "\tif (argc < 2 || argv[1][0] == '-') return usage();\n"
      "\tfor (int i = 1; i < argc; ++i) {\n"
      "\t\tflags |= parse(argv[i]);\n"
      "\t\tprintf(\"%s\\n\", argv[i]);\n"
      "\t}\n"
      "\treturn 0;\n"
      "}\n"
      "\n";
  // A form feed follows the first block that starts in each 4096-byte stretch of the text: the
  // test holds only while the offset within the stretch is smaller than one block. The very first
  // block, at offset 0, gets one too.
  std::string text;
  while (text.size() < kInputSize) text += text.size() % 4096 < lines.size() ? lines + "\f" : lines;
  return text;
}

// A letter: prose lines, about one marker pair a line.
std::string marked_up_text() {
  const std::string letter =
      "Dear customer,\r\n"
      "\r\n"
      "Thank you for your order of |B|three|B| laser printers. The invoice below lists the\r\n"
      "items shipped today; please check them against the |U|packing slip|U| enclosed with\r\n"
      "the goods, and tell us within ten days if anything is missing or damaged in transit.\r\n"
      "Prices are quoted in dollars and include freight to your dock; sales tax is extra.\r\n"
      "Water is H|V|2|R|O, and the area of a circle is pi r|R|2|V|, as every schoolchild knows.\r\n"
      "Our |I|new catalogue|I| comes out in the spring and will be mailed to you free of "
      "charge.\r\n"
      "Plain lines make up most of any letter; a bar that is no marker, like a | b, passes.\r\n"
      "\r\n";
  std::string text;
  while (text.size() < kInputSize) text += letter;
  return text;
}

// Markers every few characters.
std::string dense_markup() {
  const std::string paragraph =
      "A |B|bold|B| word, an |U|underlined|U| one and |I|italics|I|; H|V|2|R|O and E = "
      "mc|R|2|V|.\r\n"
      "Plain lines make up most of a document, with a marker here and there: |3|font three|0|.\r\n"
      "Plain lines make up most of a document; bars that are no markers || pass as | they are.\r\n";
  std::string text;
  while (text.size() < kInputSize) text += paragraph;
  return text;
}

// The only input here made mostly of binary data. Random bytes can be escapes or bars, so a row
// has to be passed by its announced length and not by looking at its content.
std::string raster_pcl() {
  // The fixed seed gives the same bytes in each run, which keeps timings comparable.
  std::mt19937 random(1);
  std::string text = "\033E\033*t300R\033&a0r85m5L\033*r1A";
  while (text.size() < kInputSize) {
    text += "\033*b74W";
    // The count must equal the 74 announced in the command before it. With fewer bytes the next
    // command would be taken as data; with more, the surplus would be read as text or commands.
    for (int i = 0; i < 74; ++i) text += static_cast<char>(random() & 0xFF);
  }
  // Ends the raster graphics, then ejects the page.
  return text + "\033*rB\f";
}

// One call of filter_char per byte, one print-character request at a time.
void run_filter_char(benchmark::State& bench, const std::string& input) {
  printfilter::FilterState state;
  printfilter::PrinterOutput out;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
  for (auto _ : bench) {
    // Each pass starts from the reset state, whatever the end of the input left behind.
    printfilter::reset_filter(state);
    for (std::size_t i = 0; i < input.size(); ++i) {
      printfilter::filter_char(state, bytes[i], out);
      // Keeps the output from growing with the input. The test comes after each byte, so the size
      // can pass 64 KiB only by what one call adds.
      if (out.size() >= 64 * 1024) out.clear();
    }
    out.clear();
    // Makes the compiler treat the output as seen, so it can't drop the work.
    benchmark::ClobberMemory();
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * input.size()));
}

// filter_bytes, which a printing program uses for each write: runs of text and data in
// one copy, everything else through filter_char.
void run_filter_bytes(benchmark::State& bench, const std::string& input) {
  printfilter::FilterState state;
  printfilter::PrinterOutput out;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
  // 64 KiB, the same size at which run_filter_char empties its output.
  constexpr std::size_t kChunk = 64 * 1024;
  for (auto _ : bench) {
    printfilter::reset_filter(state);
    // The state is reset once per pass and not per chunk, so a command or marker cut by a chunk
    // boundary carries on in the next call. An input of exactly 8 MiB would take 128 calls.
    for (std::size_t at = 0; at < input.size(); at += kChunk) {
      // The last chunk is shortened to what is left; otherwise the span would reach past the end
      // of the input.
      printfilter::filter_bytes(state, {bytes + at, std::min(kChunk, input.size() - at)}, out);
      out.clear();
    }
    benchmark::ClobberMemory();
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * input.size()));
}

// The benchmark's argument picks the path: 0 goes byte by byte, anything else in bulk. Both are
// registered for each input, so their results stand side by side.
void run_filter(benchmark::State& bench, const std::string& input) {
  if (bench.range(0) == 0) {
    run_filter_char(bench, input);
  } else {
    run_filter_bytes(bench, input);
  }
}

void BM_PlainText(benchmark::State& bench) {
  // Static because the library calls this function several times while it settles the iteration
  // count, and again for the other argument. The text is built on the first call only, before the
  // timed loop. The other inputs are held the same way.
  static const std::string input = plain_text();
  run_filter(bench, input);
}
// The argument's name shows in the results, as in BM_PlainText/bulk:0 and BM_PlainText/bulk:1.
BENCHMARK(BM_PlainText)->ArgName("bulk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ProgramText(benchmark::State& bench) {
  static const std::string input = program_text();
  run_filter(bench, input);
}
BENCHMARK(BM_ProgramText)->ArgName("bulk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MarkedUpText(benchmark::State& bench) {
  static const std::string input = marked_up_text();
  run_filter(bench, input);
}
BENCHMARK(BM_MarkedUpText)->ArgName("bulk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DenseMarkup(benchmark::State& bench) {
  static const std::string input = dense_markup();
  run_filter(bench, input);
}
BENCHMARK(BM_DenseMarkup)->ArgName("bulk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RasterPcl(benchmark::State& bench) {
  static const std::string input = raster_pcl();
  run_filter(bench, input);
}
BENCHMARK(BM_RasterPcl)->ArgName("bulk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Must run only while PRINTFILTER_BENCH_INPUT is set, since a null path can't be given to the
// stream. For that reason main registers it and no BENCHMARK line does.
void BM_InputFile(benchmark::State& bench) {
  // Read in binary mode and whole, so the filter gets the file's own line ends and control bytes.
  static const std::string input = [] {
    std::ifstream in(std::getenv("PRINTFILTER_BENCH_INPUT"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  run_filter(bench, input);
}

}  // namespace

// Written out in place of BENCHMARK_MAIN, because one benchmark is registered only at run time,
// and that has to happen before the benchmarks are run.
int main(int argc, char** argv) {
  if (std::getenv("PRINTFILTER_BENCH_INPUT")) {
    benchmark::RegisterBenchmark("BM_InputFile", BM_InputFile)
        ->ArgName("bulk")
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
  }
  // Initialize takes the flags it knows out of argv; an argument still left after that ends the
  // program with status 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
