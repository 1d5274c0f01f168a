/*
 * Compares the exact bytes that RasterWriter sends to a MemoryOutput with strings written out in
 * full or built by wire_row. The cases cover the job's opening commands, picture and frame rows in
 * positive and negative jobs, the title's column and the closing commands. Each case has a fresh
 * output, so its bytes do not mix with those of the one before.
 */
#include "picprint/raster_writer.h"

#include <gtest/gtest.h>

#include "picprint/test_pictures.h"

namespace picprint {
namespace {

using namespace picprint::testing;

std::string written(platform::MemoryOutput& output) {
  output.flush();
  return std::string(output.text());
}

std::string wire_row(const std::string& data) { return "\x1b*b74W\xFF" + data + "\xFF"; }

TEST(RasterWriter, StartsTheJobWithPositionCopiesAndResolution) {
  struct Case {
    RasterSettings settings;
    std::string bytes;
  };
  // The third case shows that a negative job opens with the same commands as a positive one.
  const Case cases[] = {
      {{}, "\x1b&a810H\x1b&a360V\x1b&l1X\x1b*t100R\x1b*r1A"},
      {{-360, 32767, 99, 300, false}, "\x1b&a-360H\x1b&a32767V\x1b&l99X\x1b*t300R\x1b*r1A"},
      {{-32768, 0, 1, 150, true}, "\x1b&a-32768H\x1b&a0V\x1b&l1X\x1b*t150R\x1b*r1A"},
  };
  for (const Case& c : cases) {
    platform::MemoryOutput output;
    RasterWriter(output, c.settings).start_job();
    EXPECT_EQ(written(output), c.bytes);
  }
  // The netpbm peer test skips this many bytes to find the rows, so its kJobHeaderBytes must
  // change along with the defaults.
  EXPECT_EQ(cases[0].bytes.size(), 31u);
}

TEST(RasterWriter, RowsCarryBlackSideBytesAndNegativeComplementsOnlyThePicture) {
  PictureRow row = pattern_row(3);
  // In the negative job this byte goes out as 0xFF and the 0x0A below as 0xF5.
  row[0] = 0x00;
  row[71] = 0x0A;  // a line feed passes as data
  std::string complement;
  for (unsigned char b : row) complement += static_cast<char>(~b);

  for (bool negative : {false, true}) {
    SCOPED_TRACE(negative ? "negative" : "positive");
    platform::MemoryOutput output;
    RasterSettings settings;
    settings.negative = negative;
    RasterWriter writer(output, settings);
    writer.send_raster_row(row);
    writer.send_raster_row(row);  // the caller's row is not changed in place
    writer.send_frame();
    std::string picture = wire_row(negative ? complement : string_of(row));
    std::string frame;
    for (int i = 0; i < kFrameRows; ++i) frame += wire_row(std::string(72, '\xFF'));
    EXPECT_EQ(written(output), picture + picture + frame);
    EXPECT_EQ(picture.size(), kRasterRowBytes);
  }
}

TEST(RasterWriter, TitleIsCentredByItsLengthByte) {
  struct Case {
    std::size_t length;
    std::string text;
    std::string bytes;
  };
  // The column is (80 - length) / 2, rounded down: 40, 35, 34 and 4.
  const Case cases[] = {
      {0, "", "\n\x1b&a40C"},
      {10, "FemHead 01",
       "\n\x1b&a35C"
       "FemHead 01"},
      {11, "Short", "\n\x1b&a34CShort"},  // cut at a zero byte: centred by the length byte
      {72, std::string(72, 'T'), "\n\x1b&a4C" + std::string(72, 'T')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    platform::MemoryOutput output;
    RasterWriter writer(output, RasterSettings{});
    writer.write_title(c.length, c.text);
    EXPECT_EQ(written(output), c.bytes);
  }
  platform::MemoryOutput output;
  RasterWriter writer(output, RasterSettings{});
  writer.end_raster();
  writer.reset();
  // The last escape and its E are separate strings, since E would otherwise be read as another hex
  // digit.
  EXPECT_EQ(written(output),
            "\x1b*rB\x1b"
            "E");
}

}  // namespace
}  // namespace picprint
