// The picture rows inside zov's raster output against netpbm's own MacPaint decoder, for real
// pictures and for pictures that netpbm packed from generated bitmaps.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <random>

#include "picprint/test_pictures.h"
#include "testsupport/peer_program.h"
#include "testsupport/test_support.h"

namespace picprint {
namespace {

using platform::testing::read_file;
using platform::testing::run_program;
using platform::testing::write_file;

constexpr std::size_t kBitmapBytes = kRowBytes * kPictureRows;  // 51,840
// Length of what start_job writes with the default settings: 7 + 7 + 5 + 7 + 5 bytes for the two
// positions, copies, resolution and raster start. A default that gains or loses a digit moves
// every row that zov_rows looks for.
constexpr std::size_t kJobHeaderBytes = 31;
constexpr std::size_t kWireRowBytes = 80;

// The raster of a P4 (raw PBM) image of 576 x 720, or an empty string.
std::string pbm_raster(const std::string& image) {
  std::size_t at = 0;
  std::vector<long> fields;
  if (image.compare(0, 2, "P4") != 0) return {};
  at = 2;
  // Collects width and height. After a number, at stands on the byte behind it, so continue
  // bypasses the step at the loop's end. With a header of P4, newline, 576 720, newline, the
  // numbers end at 6 and 10 and the raster begins at 11.
  while (fields.size() < 2 && at < image.size()) {
    unsigned char c = static_cast<unsigned char>(image[at]);
    if (c == '#') {
      // Stops on the newline that ends the comment; the step at the loop's end moves past it.
      at = image.find('\n', at);
      if (at == std::string::npos) return {};
    } else if (std::isdigit(c)) {
      std::size_t used = 0;
      fields.push_back(std::stol(image.substr(at, 12), &used));
      at += used;
      continue;
    }
    ++at;
  }
  ++at;  // the single whitespace byte after the height
  if (fields.size() != 2 || fields[0] != 576 || fields[1] != 720) return {};
  return image.substr(at, kBitmapBytes);
}

// A failed run is recorded but does not stop the test; output that is not a 576 x 720 P4 image
// comes back as an empty string.
std::string netpbm_decode(const std::filesystem::path& picture, const std::filesystem::path& dir) {
  auto run = run_program(ZOV_MACPTOPBM, {picture.string()}, dir);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return pbm_raster(run.out);
}

// The 720 picture rows out of zov's job, checking the frame around each.
std::string zov_rows(const std::filesystem::path& picture, const std::filesystem::path& dir) {
  std::filesystem::path job = dir / "job.pcl";
  auto run = run_program(ZOV_PROGRAM, {picture.string(), job.string()}, dir);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  std::string bytes = read_file(job);
  // Picture row 0 starts behind the job header and the eight frame rows: 31 + 8 * 80 = 671. With
  // 720 rows of 80 bytes the job must hold at least 58,271 bytes; what follows the rows is not
  // looked at.
  std::size_t first = kJobHeaderBytes + 8 * kWireRowBytes;
  if (bytes.size() < first + kPictureRows * kWireRowBytes) {
    ADD_FAILURE() << "job of " << bytes.size() << " bytes is too short";
    return {};
  }
  std::string rows;
  for (int number = 0; number < kPictureRows; ++number) {
    std::string wired = bytes.substr(first + number * kWireRowBytes, kWireRowBytes);
    // Six command bytes and the left side byte come before the 72 picture bytes, which therefore
    // start at 7.
    EXPECT_EQ(wired.substr(0, 7), "\x1b*b74W\xFF") << "row " << number;
    EXPECT_EQ(wired.back(), '\xFF') << "row " << number;
    rows += wired.substr(7, kRowBytes);
  }
  return rows;
}

// Where rows differ, the first differing row, for a readable failure.
std::string first_difference(const std::string& ours, const std::string& theirs) {
  for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
    if (ours[i] != theirs[i]) return "first difference in row " + std::to_string(i / kRowBytes);
  }
  return "sizes " + std::to_string(ours.size()) + " and " + std::to_string(theirs.size());
}

TEST(NetpbmPeer, RealPicturesDecodeAlike) {
  if (!platform::testing::installed(ZOV_MACPTOPBM)) {
    GTEST_SKIP() << "netpbm's macptopbm is not installed";
  }
  std::filesystem::path fixtures = ZOV_FIXTURES;
  if (!std::filesystem::is_directory(fixtures)) {
    GTEST_SKIP() << "the shared MacPaint fixtures are not beside this source tree";
  }
  platform::testing::TempDir dir;
  int pictures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
    if (entry.path().extension() == ".md") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::string theirs = netpbm_decode(entry.path(), dir.path());
    std::string ours = zov_rows(entry.path(), dir.path());
    // Stops here when netpbm gave no full bitmap, since comparing rows would then say little.
    ASSERT_EQ(theirs.size(), kBitmapBytes);
    EXPECT_TRUE(ours == theirs) << first_difference(ours, theirs);
    ++pictures;
  }
  // A directory with no pictures in it must not count as a pass.
  EXPECT_GT(pictures, 0);
}

std::string bitmap_of(const std::vector<PictureRow>& rows) {
  std::string bitmap;
  for (const PictureRow& row : rows) bitmap += testing::string_of(row);
  return bitmap;
}

TEST(NetpbmPeer, PicturesPackedByNetpbmDecodeToTheirBitmaps) {
  if (!platform::testing::installed(ZOV_MACPTOPBM) ||
      !platform::testing::installed(ZOV_PBMTOMACP)) {
    GTEST_SKIP() << "netpbm's macptopbm and pbmtomacp are not installed";
  }
  // The fixed seed gives the same noise and dots in each run, so a failure can be repeated.
  std::mt19937 random(1987);
  std::string noise(kBitmapBytes, '\0');
  for (char& b : noise) b = static_cast<char>(random() & 0xFF);
  std::string sparse(kBitmapBytes, '\0');
  // Steps of 1 to 200 bytes leave zero runs of varied length, up to more than two rows, between
  // single bytes whose first and last pixels are black.
  for (std::size_t i = 0; i < sparse.size(); i += 1 + random() % 200) sparse[i] = '\x81';
  std::string checker;
  for (int row = 0; row < kPictureRows; ++row) {
    checker += std::string(kRowBytes, row % 2 ? '\xAA' : '\x55');
  }
  struct Case {
    const char* name;
    std::string bitmap;
  };
  const Case cases[] = {
      {"mixed runs", bitmap_of(testing::pattern_rows(kPictureRows))},
      {"noise", noise},
      {"sparse dots", sparse},
      {"checkerboard", checker},
      {"white", std::string(kBitmapBytes, '\0')},
      {"black", std::string(kBitmapBytes, '\xFF')},
  };
  platform::testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto packed = run_program(ZOV_PBMTOMACP, {}, dir.path(), {}, "P4\n576 720\n" + c.bitmap);
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    // Byte 3 is overwritten below, and a picture needs more than its 512 header bytes to hold any
    // rows.
    ASSERT_GT(packed.out.size(), 512u);
    // netpbm writes version 0, which is not a MacPaint version; mark it as version 2, bare
    // and behind a transfer header.
    std::string bare = packed.out;
    bare[3] = '\2';
    std::string transferred = testing::transfer_header("generated") + bare;
    // The reader skips 512 bytes of the first file and 640 of the second; both must give the same
    // rows.
    for (const std::string& file : {bare, transferred}) {
      write_file(dir.path() / "generated.mac", file);
      std::string ours = zov_rows(dir.path() / "generated.mac", dir.path());
      std::string theirs = netpbm_decode(dir.path() / "generated.mac", dir.path());
      EXPECT_TRUE(ours == theirs) << first_difference(ours, theirs);
      // Comparing with the source bitmap as well catches a mistake that both decoders might share.
      EXPECT_TRUE(ours == c.bitmap) << first_difference(ours, c.bitmap);
    }
  }
}

}  // namespace
}  // namespace picprint
