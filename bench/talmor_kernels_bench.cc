// The CRC kernels of TALMOR against Boost.CRC's table-driven CRC of the same polynomial, and the
// whole in-memory fold (chunk sums plus tail) against memcpy as the memory-speed floor.
#include <benchmark/benchmark.h>

#include <boost/crc.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "crccheck/crc16.h"
#include "crccheck/file_sum.h"

namespace {

using BoostUmts = boost::crc_optimal<16, 0x8005, 0, 0, false, false>;

// Fills one 256 MiB buffer on the first call and hands out the same one afterwards. The caller
// gets all of it, whatever `n` is, and must use only the first `n` bytes.
const std::vector<std::uint8_t>& data(std::size_t n) {
  static std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> v(std::size_t{1} << 28);
    std::mt19937_64 rng(1);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
  }();
  // `n` is only checked against the size. kInMemory is 256 << 20, exactly the 1 << 28 bytes held,
  // so a larger benchmark size needs a larger buffer too.
  if (n > bytes.size()) std::abort();
  return bytes;
}

// `n` is the number of bytes handled in one iteration, not in the whole run.
void set_rate(benchmark::State& state, std::size_t n) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(n));
}

void BM_BoostCrcOptimal(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto& bytes = data(n);
  for (auto _ : state) {
    BoostUmts crc;
    crc.process_bytes(bytes.data(), n);
    benchmark::DoNotOptimize(crc.checksum());
  }
  set_rate(state, n);
}

// The kernel is a template argument, so each instance calls one fixed function and not a pointer
// chosen at run time.
template <std::uint16_t (*Kernel)(std::uint16_t, std::span<const std::uint8_t>)>
void BM_Kernel(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto& bytes = data(n);
  for (auto _ : state) {
    // Starts from an empty register and leaves out the two closing zero bytes, so the value is not
    // yet the CRC that Boost gives. For timing, two bytes make no difference.
    benchmark::DoNotOptimize(Kernel(0, {bytes.data(), n}));
  }
  set_rate(state, n);
}

// The CPU is asked first because the kernel's instructions would fault where they are missing.
void BM_Clmul(benchmark::State& state) {
  if (!crccheck::clmul_available()) {
    state.SkipWithError("no PCLMULQDQ on this CPU");
    return;
  }
  BM_Kernel<crccheck::add_to_crc_clmul>(state);
}

// What TALMOR does over a file's bytes: 32767-byte chunks summed, one reduction, the tail.
void BM_SumBytes(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto& bytes = data(n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(crccheck::sum_bytes({bytes.data(), n}));
  }
  set_rate(state, n);
}

void BM_Memcpy(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto& bytes = data(n);
  // Allocated and zeroed before the loop, so the timing holds the copy alone and not the first
  // touch of the memory.
  std::vector<std::uint8_t> copy(n);
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), n);
    benchmark::ClobberMemory();
  }
  set_rate(state, n);
}

// 256 KiB against 256 MiB: the small size shows the speed of the kernel itself, the large one how
// far memory holds it back.
constexpr std::int64_t kInCache = 256 << 10;
constexpr std::int64_t kInMemory = 256 << 20;

BENCHMARK(BM_BoostCrcOptimal)->Arg(kInCache)->Arg(kInMemory);
// The two slower kernels run at the small size only. Name replaces the template's long instance
// name in the results.
BENCHMARK(BM_Kernel<crccheck::add_to_crc_bitwise>)->Name("BM_Bitwise")->Arg(kInCache);
BENCHMARK(BM_Kernel<crccheck::add_to_crc_slice16>)->Name("BM_Slice16")->Arg(kInCache);
BENCHMARK(BM_Clmul)->Arg(kInCache)->Arg(kInMemory);
BENCHMARK(BM_SumBytes)->Arg(kInCache)->Arg(kInMemory);
BENCHMARK(BM_Memcpy)->Arg(kInCache)->Arg(kInMemory);

// Refuse to time anything if the peer and our kernels disagree.
bool agree() {
  const auto& bytes = data(0);
  // 1,000,003 bytes are 30 chunks of 32767 and a tail of 16,993, so the comparison covers the
  // chunk sums as well as the tail.
  const std::span<const std::uint8_t> sample(bytes.data(), 1'000'003);
  BoostUmts crc;
  crc.process_bytes(sample.data(), sample.size());
  return crc.checksum() == crccheck::crc_of(sample) &&
         crc.checksum() == crccheck::sum_bytes(sample).crc;
}

}  // namespace

int main(int argc, char** argv) {
  // Runs before the arguments are even parsed, so a wrong kernel never yields a figure.
  if (!agree()) {
    std::fprintf(stderr, "Boost.CRC and crccheck disagree; not timing\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
