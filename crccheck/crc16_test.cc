/*
 * Checks the CRC-16 routines against fixed answers, against each other and against a separate
 * Python implementation. The bit-by-bit routine is the reference for the fast kernels, and the
 * fixed answers pin down both it and crc_of. The kernel tests loop over one shared table whose
 * flag makes them skip a kernel this machine cannot run. Random data comes from generators with
 * fixed seeds.
 */
#include "crccheck/crc16.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "crccheck/test_support.h"

namespace crccheck {
namespace {

using testing::byte_vector_of;
using testing::bytes_of;
using testing::random_bytes;

TEST(Crc16, KnownMessages) {
  struct Case {
    const char* name;
    std::string message;
    std::uint16_t crc;
  };
  const Case cases[] = {
      {"check string", "123456789", 0xFEE8},
      {"abc", "abc", 0xCADB},
      {"empty", "", 0x0000},
      {"one zero byte", std::string(1, '\0'), 0x0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = bytes_of(c.message);
    EXPECT_EQ(crc_of(bytes), c.crc);
    // The register functions leave out the closing 16 zero bits, so two zero bytes are fed in to
    // reach the value crc_of returns.
    const std::uint8_t zeros[2] = {0, 0};
    EXPECT_EQ(add_to_crc_bitwise(add_to_crc_bitwise(0, bytes), zeros), c.crc);
  }
}

struct Kernel {
  const char* name;
  std::uint16_t (*run)(std::uint16_t, std::span<const std::uint8_t>);
  bool available;
};

std::vector<Kernel> fast_kernels() {
  return {{"slice16", add_to_crc_slice16, true},
          {"clmul", add_to_crc_clmul, clmul_available()},
          {"dispatch", add_to_crc, true}};
}

// Every fast kernel against the bit-by-bit register, from any register, at any alignment.
TEST(Crc16, FastKernelsMatchBitwise) {
  std::mt19937_64 rng(20261231);
  const auto pool = random_bytes(rng, 70000);
  for (const Kernel& kernel : fast_kernels()) {
    SCOPED_TRACE(kernel.name);
    if (!kernel.available) continue;
    for (int trial = 0; trial < 600; ++trial) {
      // Mostly short runs around the kernels' step sizes, some long ones.
      const std::size_t length = trial % 10 == 0 ? rng() % 66000 : rng() % 600;
      // The longest run, 65999 bytes at offset 63, ends at 66062, inside the 70000-byte pool.
      const std::size_t offset = rng() % 64;
      const auto reg = static_cast<std::uint16_t>(rng());
      const std::span<const std::uint8_t> run(pool.data() + offset, length);
      ASSERT_EQ(kernel.run(reg, run), add_to_crc_bitwise(reg, run))
          << "length " << length << " offset " << offset << " register " << reg;
    }
  }
}

TEST(Crc16, FastKernelsMatchBitwiseOnEveryShortLength) {
  std::mt19937_64 rng(7);
  const auto pool = random_bytes(rng, 400);
  for (const Kernel& kernel : fast_kernels()) {
    SCOPED_TRACE(kernel.name);
    if (!kernel.available) continue;
    for (std::size_t length = 0; length <= 300; ++length) {
      // The start moves with the length, from 0 to 16, so alignment varies too; length 300 starts
      // at 11 and ends at 311 of 400.
      const std::span<const std::uint8_t> run(pool.data() + length % 17, length);
      ASSERT_EQ(kernel.run(0xFFFF, run), add_to_crc_bitwise(0xFFFF, run)) << "length " << length;
    }
  }
}

// An independent implementation of the same CRC, on small messages.
TEST(Crc16, AgreesWithPythonCrccheck) {
  const std::string python = TALMOR_PEER_PYTHON;
  if (python.empty()) GTEST_SKIP() << "no python3 with the crccheck module";
  testing::TempDir dir;
  ASSERT_FALSE(dir.path().empty());

  std::mt19937_64 rng(99);
  std::vector<std::vector<std::uint8_t>> messages = {
      byte_vector_of("123456789"), byte_vector_of("abc"), {}};
  // Answers are matched to messages by position, so each message, even the empty one, gets its own
  // line.
  for (int i = 0; i < 40; ++i) messages.push_back(random_bytes(rng, rng() % 3000));
  const auto input = dir.path() / "messages.hex";
  {
    // The inner scope closes the stream, so the hex is flushed before the script opens the file.
    std::ofstream out(input);
    for (const auto& m : messages) {
      for (const std::uint8_t b : m)
        out << "0123456789abcdef"[b >> 4] << "0123456789abcdef"[b & 15];
      out << '\n';
    }
  }
  const std::string script =
      "import sys, crccheck.crc as c\n"
      "for line in open(sys.argv[1]):\n"
      "    print(c.Crc16Umts.calc(bytes.fromhex(line.strip())))\n";
  const auto script_file = dir.path() / "peer.py";
  // The temporary stream closes at the end of this statement, so the script is complete before
  // popen starts Python.
  std::ofstream(script_file) << script;
  const std::string command =
      "'" + python + "' '" + script_file.string() + "' '" + input.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  // The loop above has drained the pipe to its end; a nonzero status here means the script failed,
  // for instance because the module raised an error.
  ASSERT_EQ(::pclose(pipe), 0);

  std::istringstream lines(output);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    unsigned expected = 0;
    // Extraction fails if the script printed fewer numbers than there are messages.
    ASSERT_TRUE(lines >> expected) << "peer gave no answer for message " << i;
    EXPECT_EQ(crc_of(messages[i]), expected) << "message " << i;
  }
}

}  // namespace
}  // namespace crccheck
