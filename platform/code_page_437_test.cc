/*
 * Checks both directions of the code page 437 conversion.
 */
#include "platform/code_page_437.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Cp437, DisplayBytesAsUnicode) {
  EXPECT_EQ(cp437_to_unicode('A'), U'A');
  EXPECT_EQ(cp437_to_unicode(0x00), U' ');
  EXPECT_EQ(cp437_to_unicode(0x01), U'\u263A');
  EXPECT_EQ(cp437_to_unicode(0x7F), U'\u2302');
  EXPECT_EQ(cp437_to_unicode(0x80), U'\u00C7');
  EXPECT_EQ(cp437_to_unicode(0xB3), U'\u2502');
  EXPECT_EQ(cp437_to_unicode(0xDB), U'\u2588');
  EXPECT_EQ(cp437_to_unicode(0xFF), U'\u00A0');
  // Only the upper half makes the round trip: byte 0x7F shows as U+2302, which has no way back.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<std::uint8_t>(byte))), byte);
  }
  // The euro sign is not in code page 437.
  EXPECT_EQ(unicode_to_cp437(U'\u20AC'), std::nullopt);
}

}  // namespace
}  // namespace platform
