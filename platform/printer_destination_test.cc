/*
 * Checks the parser and the lookup through the environment. One test runs a table of texts through
 * parse_destination and compares the resulting fields; the other sets variables and reads them
 * back through destination_of and describe.
 */
#include "platform/printer_destination.h"

#include <gtest/gtest.h>

#include "platform/test_support.h"

namespace platform {
namespace {

using Kind = PrinterDestination::Kind;

TEST(PrinterDestination, ParsesEveryForm) {
  struct Case {
    const char* text;
    Kind kind;
    const char* path;
    const char* host;
    const char* port;
    const char* command;
  };
  // The cases are parsed for printer 1, so the empty text must give /dev/lp1. The empty columns
  // check that a form leaves the other forms' fields alone.
  const Case cases[] = {
      {"", Kind::path, "/dev/lp1", "", "", ""},
      {"out/job.pcl", Kind::path, "out/job.pcl", "", "", ""},
      {"/dev/usb/lp0", Kind::path, "/dev/usb/lp0", "", "", ""},
      {"socket://printer.example", Kind::socket, "", "printer.example", "9100", ""},
      {"socket://10.0.0.5:9101", Kind::socket, "", "10.0.0.5", "9101", ""},
      {"socket://[::1]:9102/", Kind::socket, "", "::1", "9102", ""},
      {"socket://[::1]", Kind::socket, "", "::1", "9100", ""},
      {"|lp -d office -o raw", Kind::command, "", "", "", "lp -d office -o raw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PrinterDestination d = parse_destination(c.text, 1);
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.path, c.path);
    EXPECT_EQ(d.host, c.host);
    EXPECT_EQ(d.port, c.port);
    EXPECT_EQ(d.command, c.command);
    EXPECT_EQ(d.configured, *c.text != '\0');
  }
}

TEST(PrinterDestination, ComesFromTheVariableNamedAfterTheDevice) {
  // Device names are one above the index: printer 0 reads LPT1, which has no value here, and
  // printer 2 reads LPT3.
  testing::ScopedEnv lpt1("LPT1", std::nullopt);
  testing::ScopedEnv lpt3("LPT3", "socket://localhost");
  EXPECT_EQ(destination_of(0).path, "/dev/lp0");
  EXPECT_EQ(destination_of(0).describe(0), "LPT1 (/dev/lp0)");
  EXPECT_EQ(destination_of(2).describe(2), "LPT3 (socket://localhost:9100)");
}

}  // namespace
}  // namespace platform
