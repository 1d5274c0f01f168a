// The two-up formatter over a text in memory, into a stream that drops its bytes.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "platform/clock.h"
#include "platform/output_stream.h"
#include "twoup/page_formatter.h"

namespace {

class DiscardSink : public platform::ByteSink {
 public:
  platform::Result<void> write(std::span<const unsigned char>) override { return {}; }
  platform::Result<void> close() override { return {}; }
};

class DiscardOutput : public platform::OutputStream {
 public:
  DiscardOutput() : OutputStream(platform::StreamMode::text, std::make_unique<DiscardSink>()) {}
};

// Lines of up to 120 random letters, a quarter of them indented by a tab: many are broken.
std::string make_text(std::size_t size) {
  std::mt19937 random(7);
  std::string text;
  while (text.size() < size) {
    std::size_t length = random() % 120;
    if (random() % 4 == 0) text += '\t';
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + random() % 26);
    text += random() % 500 == 0 ? "\f" : "\n";
  }
  return text;
}

// Program source: short lines of words, indented by up to two tabs, none of them broken.
std::string make_source(std::size_t size) {
  static constexpr const char* kWords[] = {"int", "return", "printer", "page",    "column",
                                           "the", "of",     "a",       "listing", "x = y + 1;",
                                           "{",   "}",      "if"};
  static constexpr int kLineWords[] = {0, 1, 3, 6, 9, 12, 18};
  static constexpr int kIndents[] = {0, 0, 1, 2};
  std::mt19937 random(7);
  std::string text;
  while (text.size() < size) {
    text.append(kIndents[random() % std::size(kIndents)], '\t');
    int words = kLineWords[random() % std::size(kLineWords)];
    for (int i = 0; i < words; ++i) {
      if (i > 0) text += ' ';
      text += kWords[random() % std::size(kWords)];
    }
    text += random() % 500 == 0 ? "\f\n" : "\n";
  }
  return text;
}

void list(benchmark::State& state, const std::string& text,
          const twoup::ListingOptions& options = {}) {
  const platform::FixedClock clock({1987, 6, 15, 9, 5, 0, 0});
  for (auto _ : state) {
    DiscardOutput printer;
    auto input = platform::InputStream::from_bytes(text, platform::StreamMode::text);
    twoup::PageFormatter(printer, clock, options).list_file(*input, "bench");
    benchmark::DoNotOptimize(printer.close());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ListFile(benchmark::State& state) { list(state, make_text(8 << 20)); }
BENCHMARK(BM_ListFile)->Unit(benchmark::kMillisecond);

void BM_ListSource(benchmark::State& state) { list(state, make_source(8 << 20)); }
BENCHMARK(BM_ListSource)->Unit(benchmark::kMillisecond);

// The same source with no page of it printed: each page's end is found, and nothing laid out.
void BM_ListSourcePagesLeftOut(benchmark::State& state) {
  twoup::ListingOptions options;
  options.pages.add(twoup::PageRanges::kOpen, twoup::PageRanges::kOpen);
  list(state, make_source(8 << 20), options);
}
BENCHMARK(BM_ListSourcePagesLeftOut)->Unit(benchmark::kMillisecond);

// The same source in UTF-8, about one "a" in three an "\u00e9": printed a character a column
// in PC-8.
std::string make_utf8_source(std::size_t size) {
  const std::string text = make_source(size);
  std::string accented;
  accented.reserve(text.size() + text.size() / 16);
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == 'a' && at % 3 == 0) {
      accented += "\xc3\xa9";
    } else {
      accented += text[at];
    }
  }
  return accented;
}

void BM_ListUtf8Source(benchmark::State& state) { list(state, make_utf8_source(8 << 20)); }
BENCHMARK(BM_ListUtf8Source)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
