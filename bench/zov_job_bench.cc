// The picture reader and raster writer in-process: one full picture decoded and written as a
// LaserJet job into memory, for a picture of long runs and one of literals.
#include <benchmark/benchmark.h>

#include <random>

#include "picprint/picture_reader.h"
#include "picprint/raster_writer.h"
#include "picprint/test_pictures.h"

namespace {

using namespace picprint;

// Builds the whole picture file in memory. The fixed seed makes the noisy picture the same in each
// run.
std::string picture_of(bool noisy) {
  std::mt19937 random(1987);
  std::vector<PictureRow> rows;
  for (int number = 0; number < kPictureRows; ++number) {
    PictureRow row = testing::pattern_row(number);
    if (noisy) {
      // Overwrites every byte of the pattern, so nothing of its runs is left to pack.
      for (unsigned char& b : row) b = static_cast<unsigned char>(random());
    }
    rows.push_back(row);
  }
  return testing::bare_picture(testing::pack_rows(rows));
}

// A pass covers reader, writer and output from construction on; only the making of the file is
// left out.
void job(benchmark::State& state, bool noisy, bool negative) {
  std::string file = picture_of(noisy);
  for (auto _ : state) {
    auto input = platform::InputStream::from_bytes(file, platform::StreamMode::binary);
    platform::MemoryOutput output;
    PictureReader reader(*input);
    // Has to come before the first read_row, so that reading starts at the picture data. The
    // result is dropped on purpose, as the file was built just above.
    static_cast<void>(reader.skip_header());
    RasterSettings settings;
    settings.negative = negative;
    RasterWriter writer(output, settings);
    writer.start_job();
    writer.send_frame();
    PictureRow row;
    // Stops after kPictureRows rows, or earlier at the first row that isn't complete. The count is
    // tested first, so no read is tried beyond the last row.
    for (int i = 0; i < kPictureRows && reader.read_row(row) == RowStatus::complete; ++i) {
      writer.send_raster_row(row);
    }
    writer.send_frame();
    writer.end_raster();
    writer.reset();
    output.flush();
    benchmark::DoNotOptimize(output.bytes().data());
  }
  // The rate counts the packed file, not the raster output. The two pictures can pack to different
  // sizes, so compare times as well as rates.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

void BM_MixedRuns(benchmark::State& state) { job(state, false, false); }
void BM_Literals(benchmark::State& state) { job(state, true, false); }
void BM_LiteralsNegative(benchmark::State& state) { job(state, true, true); }
BENCHMARK(BM_MixedRuns);
BENCHMARK(BM_Literals);
BENCHMARK(BM_LiteralsNegative);

}  // namespace

BENCHMARK_MAIN();
