#include "printfilter/filter_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "printfilter/commands.h"
#include "testsupport/bytes.h"

namespace printfilter {
namespace {

using platform::testing::bytes_of;

// Where the quiet run of `text` ends, as an offset, by `kernel`.
template <typename Kernel>
std::size_t run_length(Kernel kernel, std::span<const std::uint8_t> text) {
  return static_cast<std::size_t>(kernel(text.data(), text.data() + text.size()) - text.data());
}

TEST(QuietRunEnd, StopsWhereTheFilterHasWorkToDo) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t length;
  };
  const Case cases[] = {
      {"text to the end", "int main()\r\n\t{\f}\n", 17},
      {"an ESC", "ab\033&l1O", 2},
      {"a command byte", "ab\002cd", 2},
      {"a control byte that is no command passes", "a\001\007\035b", 5},
      {"a byte of the upper half passes, command or not", "\x82\x9b\xfc\xff", 4},
      {"a bar that the next byte abandons passes with it", "a | b||c|=d", 11},
      {"a bar before a marker letter", "a|B|", 1},
      {"a bar before a digit", "x = |3|", 4},
      {"a bar before ESC", "a|\033E", 1},
      {"a bar as the last byte", "ab|", 2},
      {"a passing bar does not hide the command after it", "a|x\025", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run_length(quiet_run_end_bytewise, bytes_of(c.text)), c.length);
  }
}

struct Kernel {
  const char* name;
  const std::uint8_t* (*run)(const std::uint8_t*, const std::uint8_t*);
  bool available;
};

std::vector<Kernel> fast_kernels() {
  return {{"blocks", quiet_run_end_blocks, true},
          {"avx2", quiet_run_end_avx2, avx2_available()},
          {"dispatch", quiet_run_end, true}};
}

// Every byte, alone or after one, two or three bars (a bar that passes takes the next byte with
// it, a bar among them), at every place of a run long enough to span the kernels' blocks, from
// any alignment; the run ends before it or goes on past it as the byte at a time reference says.
TEST(QuietRunEnd, FastKernelsMatchBytewiseForEveryByteAtEveryPlace) {
  const std::string text(160, 'x');
  for (const Kernel& kernel : fast_kernels()) {
    SCOPED_TRACE(kernel.name);
    if (!kernel.available) continue;
    for (int c = 0; c < 256; ++c) {
      for (std::size_t bars = 0; bars <= 3; ++bars) {
        for (std::size_t at = bars; at < 140; ++at) {
          std::string input = text;
          input[at] = static_cast<char>(c);
          input.replace(at - bars, bars, bars, static_cast<char>(kMarkerBar));
          std::span<const std::uint8_t> whole = bytes_of(input);
          std::span<const std::uint8_t> shifted = whole.subspan(at % 7);
          for (std::span<const std::uint8_t> run : {whole, shifted, whole.first(at + 1)}) {
            ASSERT_EQ(run_length(kernel.run, run), run_length(quiet_run_end_bytewise, run))
                << "byte " << c << " at " << at << " after " << bars << " bars, run of "
                << run.size();
          }
        }
      }
    }
  }
}

// Text with the bytes that matter thick or thin, so that runs end within a block or many blocks
// on, at random lengths and alignments.
TEST(QuietRunEnd, FastKernelsMatchBytewiseOnRandomText) {
  const std::string passing =
      "ab |||\t\r\n\f\001\035\x82\xfc"
      "19BUl";
  const std::string ending = "|\002\016\017\020\024\025\033\034\036\037";
  std::mt19937_64 rng(4);
  for (const unsigned one_in : {4U, 60U, 2000U}) {
    std::string pool(70000, ' ');
    for (char& c : pool) {
      if (rng() % one_in == 0) {
        c = ending[rng() % ending.size()];
      } else {
        c = rng() % 8 == 0 ? passing[rng() % passing.size()] : static_cast<char>('a' + rng() % 26);
      }
    }
    const std::span<const std::uint8_t> bytes = bytes_of(pool);
    for (const Kernel& kernel : fast_kernels()) {
      SCOPED_TRACE(std::string(kernel.name) + ", one in " + std::to_string(one_in));
      if (!kernel.available) continue;
      for (int trial = 0; trial < 3000; ++trial) {
        const std::size_t offset = rng() % 64;
        const std::size_t length = trial % 10 == 0 ? rng() % 66000 : rng() % 300;
        const std::span<const std::uint8_t> run = bytes.subspan(offset, length);
        ASSERT_EQ(run_length(kernel.run, run), run_length(quiet_run_end_bytewise, run))
            << "offset " << offset << " length " << length;
        // And from where the run ended, as the filter goes on after the byte there.
        const std::size_t next = offset + run_length(quiet_run_end_bytewise, run) + 1;
        if (next < offset + length) {
          const std::span<const std::uint8_t> rest = bytes.subspan(next, offset + length - next);
          ASSERT_EQ(run_length(kernel.run, rest), run_length(quiet_run_end_bytewise, rest))
              << "from " << next << " length " << rest.size();
        }
      }
    }
  }
}

}  // namespace
}  // namespace printfilter
