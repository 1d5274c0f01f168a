// The two-up formatter over a text in memory, into a stream that drops its bytes.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "platform/clock.h"
#include "platform/output_stream.h"
#include "twoup/page_formatter.h"

namespace {

class DiscardOutput : public platform::OutputStream {
 public:
  DiscardOutput() : OutputStream(platform::StreamMode::text) {}

 protected:
  platform::Result<void> sink(std::span<const unsigned char>) override { return {}; }
  platform::Result<void> close_sink() override { return {}; }
};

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

void BM_ListFile(benchmark::State& state) {
  const std::string text = make_text(8 << 20);
  const platform::FixedClock clock({1987, 6, 15, 9, 5, 0, 0});
  for (auto _ : state) {
    DiscardOutput printer;
    auto input = platform::InputStream::from_bytes(text, platform::StreamMode::text);
    twoup::PageFormatter(printer, clock).list_file(*input, "bench");
    benchmark::DoNotOptimize(printer.close());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ListFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
