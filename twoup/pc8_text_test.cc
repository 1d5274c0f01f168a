#include "twoup/pc8_text.h"

#include <gtest/gtest.h>

#include "platform/code_page_437.h"

namespace twoup {
namespace {

TEST(Pc8Text, EveryCharacterOfTheSetPrintsAsItsByte) {
  for (int byte = 0x80; byte < 0xFF; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(pc8_byte(platform::cp437_to_unicode(static_cast<std::uint8_t>(byte))), byte);
  }
  for (char32_t c = 0x20; c < 0x7F; ++c) EXPECT_EQ(pc8_byte(c), static_cast<unsigned char>(c));
}

TEST(Pc8Text, NeitherControlBytesNorFFhArePrinted) {
  struct Case {
    char32_t character;
    unsigned char printed;
  };
  const Case cases[] = {
      {U'\u00A0', ' '},  // no-break space: its byte would be FFh
      {U'\u263A', '?'},  // the set's picture for 01h
      {U'\u2302', '?'},  // the set's picture for 7Fh
      {U'\u0085', '?'},  // a C1 control
      {U'\u2019', '\''}, {U'\u201C', '"'}, {U'\u2014', '-'}, {U'\u20AC', '?'}, {U'\U0001F600', '?'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.character));
    EXPECT_EQ(pc8_byte(c.character), c.printed);
  }
  for (char32_t c = 0; c < 0x110000; ++c) {
    unsigned char printed = pc8_byte(c);
    if (printed < 0x20 || printed == 0x7F || printed == 0xFF)
      FAIL() << "U+" << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace twoup
