/*
 * Runs a table of names through printer_number.
 */
#include "platform/device_name.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(PrinterNumber, NamesPrintersInAnyCaseWithOrWithoutColon) {
  struct Case {
    const char* name;
    std::optional<int> printer;
  };
  // An empty second value means a file name: a number out of range, a path, an extension or a
  // second colon rules the printer out.
  const Case cases[] = {
      {"LPT1", 0},    {"lpt1", 0},    {"Lpt2:", 1}, {"LPT3", 2},  {"prn", 0},
      {"PRN:", 0},    {"LPT4", {}},   {"LPT0", {}}, {"LPT", {}},  {"lpt1.txt", {}},
      {"LPT1::", {}}, {"./lpt1", {}}, {"", {}},     {"COM1", {}}, {"LPT12", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printer_number(c.name), c.printer);
  }
}

}  // namespace
}  // namespace platform
