/*
 * Checks the parsing of printer settings from both sides: the fields that each accepted form fills
 * in, and the exact message for each refused one. The first three tests pass text straight to
 * parse_destination; the last goes through the environment and back out through describe, so it
 * also covers the name that messages show.
 */
#include "platform/printer/printer_destination.h"

#include <gtest/gtest.h>

#include "testsupport/test_support.h"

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
  // Parsed for printer 1, so the empty text gives /dev/lp1. Fields that a form does not use are
  // expected to stay empty, which catches a value left in the wrong one.
  const Case cases[] = {
      {"", Kind::path, "/dev/lp1", "", "", ""},
      {"out/job.pcl", Kind::path, "out/job.pcl", "", "", ""},
      {"/dev/usb/lp0", Kind::path, "/dev/usb/lp0", "", "", ""},
      {"socket://printer.example", Kind::socket, "", "printer.example", "9100", ""},
      {"socket://10.0.0.5:9101", Kind::socket, "", "10.0.0.5", "9101", ""},
      {"socket://[::1]:9102/", Kind::socket, "", "::1", "9102", ""},
      {"socket://[::1]", Kind::socket, "", "::1", "9100", ""},
      {"SOCKET://Printer:1", Kind::socket, "", "Printer", "1", ""},
      {"Socket://printer:65535", Kind::socket, "", "printer", "65535", ""},
      {"|lp -d office -o raw", Kind::command, "", "", "", "lp -d office -o raw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<PrinterDestination> d = parse_destination(c.text, 1);
    // Must stop the test here, since the lines below reach into the result.
    ASSERT_TRUE(d);
    EXPECT_EQ(d->kind, c.kind);
    EXPECT_EQ(d->path, c.path);
    EXPECT_EQ(d->host, c.host);
    EXPECT_EQ(d->port, c.port);
    EXPECT_EQ(d->command, c.command);
    // Only the empty text counts as not configured.
    EXPECT_EQ(d->configured, *c.text != '\0');
  }
}

TEST(PrinterDestination, ASocketAddressWithoutAUsablePortOrHostIsRefusedByName) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // The ports sit on both sides of each limit: 65536 is one too high and 0 one too low, while 1
  // and 65535 are accepted above. 84907 would become 19371 if it were cut to 16 bits, and
  // 000009100 has a good value but too many digits.
  const Case cases[] = {
      {"socket://printer:84907", "the port is not a number from 1 to 65535"},
      {"socket://printer:65536", "the port is not a number from 1 to 65535"},
      {"socket://printer:0", "the port is not a number from 1 to 65535"},
      {"socket://printer:-1", "the port is not a number from 1 to 65535"},
      {"socket://printer:+9100", "the port is not a number from 1 to 65535"},
      {"socket://printer:ipp", "the port is not a number from 1 to 65535"},
      {"socket://printer:", "the port is not a number from 1 to 65535"},
      {"socket://printer:000009100", "the port is not a number from 1 to 65535"},
      {"socket://[::1]:", "the port is not a number from 1 to 65535"},
      {"socket://[::1]:70000", "the port is not a number from 1 to 65535"},
      {"socket://[::1", "no ] after the address"},
      {"socket://[::1]9100", "no : between the address and the port"},
      {"socket://::1:9100", "an IPv6 address goes in brackets"},
      {"socket://", "no host"},
      {"socket://:9100", "no host"},
      {"socket://[]:9100", "no host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<PrinterDestination> d = parse_destination(c.text, 0);
    ASSERT_FALSE(d);
    // The setting is quoted in full, with its scheme and any brackets, so the user can find it.
    EXPECT_EQ(d.error().message(), "LPT1 (" + std::string(c.text) + "): " + c.reason);
  }
}

// A bar with no command after it would hand the job to a shell that reads none of it.
TEST(PrinterDestination, ABarWithoutACommandIsRefused) {
  // Spaces and tabs alone count as no command.
  for (const char* text : {"|", "|  ", "|\t"}) {
    SCOPED_TRACE(text);
    Result<PrinterDestination> d = parse_destination(text, 1);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().message(), "LPT2 (" + std::string(text) + "): no command after the bar");
  }
}

// The expected names differ from the settings: the default port is written out, the IPv6 address
// has its brackets again, and SOCKET comes back in lower case.
TEST(PrinterDestination, ComesFromTheVariableNamedAfterTheDevice) {
  testing::ScopedEnv lpt1("LPT1", std::nullopt);
  testing::ScopedEnv lpt2("LPT2", "socket://[2001:db8::7]");
  testing::ScopedEnv lpt3("LPT3", "SOCKET://localhost");
  EXPECT_EQ(destination_of(0)->path, "/dev/lp0");
  EXPECT_EQ(destination_of(0)->describe(0), "LPT1 (/dev/lp0)");
  EXPECT_EQ(destination_of(1)->describe(1), "LPT2 (socket://[2001:db8::7]:9100)");
  EXPECT_EQ(destination_of(2)->describe(2), "LPT3 (socket://localhost:9100)");
}

}  // namespace
}  // namespace platform
