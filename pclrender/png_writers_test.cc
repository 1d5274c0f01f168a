#include "pclrender/png_writers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pclrender/grey_png.h"
#include "testsupport/test_support.h"

namespace pclrender {
namespace {

using platform::testing::read_file;
using platform::testing::TempDir;

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Sheet `n`: a box of ink of its own place, so that sheets written in another's file show.
OneBitPage sheet(int n) {
  OneBitPage page(300, 200);
  page.fill(10 + 20 * n, 10 + 10 * n, 40, 30, 255);
  return page;
}

// However many threads write them, each sheet's file holds that sheet as written at once, and
// a sheet that cannot be written is the failure whatever follows it.
TEST(PngWriters, EachFileHoldsItsSheetAndAFailureIsKept) {
  const bool have_full = std::filesystem::exists("/dev/full");
  for (unsigned threads : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    TempDir dir;
    std::vector<std::unique_ptr<ReplacedFile>> files;
    {
      PngWriters writers(threads);
      for (int n = 0; n < 7; ++n) {
        std::string name = n == 3 && have_full ? "/dev/full" : dir.file(std::to_string(n) + ".png");
        files.push_back(std::make_unique<ReplacedFile>(name));
        ASSERT_GE(files.back()->fd(), 0);
        writers.write(sheet(n), files.back().get(), "sheet " + std::to_string(n));
      }
      std::optional<PngWriters::Failure> failure = writers.wait();
      if (have_full) {
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->path, "/dev/full");
        EXPECT_EQ(failure->error, ENOSPC);
      } else {
        EXPECT_FALSE(failure.has_value());
      }
    }
    for (int n = 0; n < 7; ++n) {
      if (n == 3 && have_full) continue;
      ASSERT_TRUE(files[static_cast<std::size_t>(n)]->commit());
      std::string expected;
      ASSERT_EQ(write_one_bit_png(sheet(n), append, &expected, "sheet " + std::to_string(n)),
                CAIRO_STATUS_SUCCESS);
      EXPECT_EQ(read_file(dir.file(std::to_string(n) + ".png")), expected) << n;
    }
  }
}

}  // namespace
}  // namespace pclrender
