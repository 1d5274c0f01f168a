/*
 * Checks the row decoder on small hand-made inputs: data cut short, offsets and counts that go on
 * in further bytes, rows that reach the length limit, and a method it does not know. Most cases go
 * through decode(), which expects success and returns the row that results from a given seed.
 */
#include "pclrender/raster_compression.h"

#include <gtest/gtest.h>

#include <string>

namespace pclrender {
namespace {

using Row = std::vector<unsigned char>;

// The seed is taken by value, so it serves as the working row and the caller's copy stays
// unchanged.
Row decode(int method, const std::string& data, Row seed = {}) {
  EXPECT_TRUE(decode_raster_row(
      method, std::span(reinterpret_cast<const unsigned char*>(data.data()), data.size()), seed));
  return seed;
}

TEST(RasterCompression, EdgesOfEachMethod) {
  struct Case {
    const char* name;
    int method;
    std::string data;
    Row seed;
    Row expected;
  };
  // The strings are given with their lengths because some hold zero bytes, which would otherwise
  // end them early.
  const Case cases[] = {
      {"run-length ignores a count without its byte",
       1,
       std::string("\x01\x07\x05", 3),
       {},
       {7, 7}},
      {"packbits -128 is no operation", 2, std::string("\x80\x00\x09", 3), {}, {9}},
      {"packbits literal cut short by the data", 2, std::string("\x05\x01\x02", 3), {}, {1, 2}},
      {"delta row keeps the seed where nothing is replaced",
       3,
       std::string("\x00\x09", 2),
       {1, 2, 3},
       {9, 2, 3}},
      {"delta row offset of 31 goes on in the next bytes",
       3,
       std::string("\x1f\xff\x02\x07", 4),
       {},
       Row(31 + 255 + 2 + 1, 0)},
      {"delta row replacement cut short by the data",
       3,
       std::string("\x40\x07", 2),
       {1, 2, 3, 4},
       {7, 2, 3, 4}},
      {"delta row with no data leaves the seed", 3, "", {4, 5}, {4, 5}},
      {"unencoded replaces the seed", 0, std::string("\x0a", 1), {1, 2, 3}, {10}},
      {"replacement delta row: literal bytes at an offset",
       9,
       std::string("\x09\xaa\xbb", 3),
       {1, 2, 3, 4},
       {1, 0xaa, 0xbb, 4}},
      {"replacement delta row: literal bytes cut short by the data",
       9,
       std::string("\x02\xaa", 2),
       {1, 2, 3},
       {0xaa, 2, 3}},
      {"replacement delta row: a run",
       9,
       std::string("\xa3\x55", 2),
       {1, 2},
       {1, 0x55, 0x55, 0x55, 0x55, 0x55}},
      {"replacement delta row: a run's count goes on in the next bytes",
       9,
       std::string("\x9f\x03\x44", 3),
       {},
       Row(36, 0x44)},

  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Row expected = c.expected;
    // This row is 288 zeros and then a 7, which the fill constructor in the table cannot express.
    // The case is found by the start of its name, so the two must be changed together.
    if (std::string_view(c.name).starts_with("delta row offset")) expected.back() = 7;
    EXPECT_EQ(decode(c.method, c.data, c.seed), expected);
  }
}

TEST(RasterCompression, RowsStopAtTheLimit) {
  std::string runs;
  for (int i = 0; i < 100; ++i) runs += std::string("\xff\xaa", 2);  // 100 runs of 256 bytes
  // The runs would make 25,600 bytes, so the row must be cut at 8,192.
  EXPECT_EQ(decode(1, runs).size(), kMaxRasterRowBytes);
  // A delta far past the limit is dropped, not stored.
  std::string far(200, '\xff');
  // The command 1F asks for one byte at an offset that goes on: 31 + 200 * 255 + 1 = 51,032, well
  // past the limit.
  far.insert(0, 1, '\x1f');
  far += '\x01';
  far += '\x55';
  EXPECT_TRUE(decode(3, far).size() <= kMaxRasterRowBytes);
}

TEST(RasterCompression, UnknownMethodLeavesTheSeed) {
  Row seed = {1, 2};
  std::string data = "\x01";
  // Called directly, since decode() would report the false result as a failure.
  EXPECT_FALSE(decode_raster_row(
      5, std::span(reinterpret_cast<const unsigned char*>(data.data()), data.size()), seed));
  EXPECT_EQ(seed, (Row{1, 2}));
}

}  // namespace
}  // namespace pclrender
