/*
 * Checks parse_command_line() through its Result: the accepted options field by field, then the
 * defaults, then a table of refusals. The refusals are matched on a fragment of the error's
 * reason(), so a message can gain words around that fragment without breaking a test.
 */
#include "pclprinter/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pclprinter {
namespace {

TEST(CommandLine, TakesItsOptions) {
  // Both spellings of a value are mixed here, "--into=out" and "--listen" with the next word. The
  // second "--into" comes after --then, so it must leave `into` at "out".
  platform::Result<Options> options = parse_command_line(
      {"--listen", "0.0.0.0:9101", "--into=out", "--job-name", "Ledger", "--idle-timeout", "5",
       "--max-job-size=2", "--clients", "3", "--then", "lp", "-d", "--into", "q"});
  ASSERT_TRUE(options.ok()) << options.error().reason();
  EXPECT_EQ(options->mode, Mode::listen);
  EXPECT_EQ(options->listen, "0.0.0.0:9101");
  EXPECT_EQ(options->into, "out");
  EXPECT_EQ(options->job_name, "Ledger");
  EXPECT_EQ(options->idle_timeout, std::chrono::seconds(5));
  EXPECT_EQ(options->max_job_mib, 2u);
  EXPECT_EQ(options->clients, 3);
  // What follows --then is the command's, options and all.
  EXPECT_EQ(options->then, (std::vector<std::string>{"lp", "-d", "--into", "q"}));
}

TEST(CommandLine, DefaultsToListeningOnThisMachinesPort9100) {
  platform::Result<Options> options = parse_command_line({});
  ASSERT_TRUE(options.ok());
  EXPECT_EQ(options->mode, Mode::listen);
  EXPECT_EQ(options->listen, "127.0.0.1:9100");
  EXPECT_TRUE(options->into.empty());
  platform::Result<Options> inetd = parse_command_line({"--inetd", "--into", "f"});
  ASSERT_TRUE(inetd.ok());
  EXPECT_EQ(inetd->mode, Mode::inetd);
}

TEST(CommandLine, RefusesWhatItCannotUse) {
  struct Case {
    std::vector<std::string> words;
    const char* says;
  };
  // An absent value and an empty one have different messages: "--into" needs a value, "--into="
  // needs a folder. The long idle timeout is far above kMaxIdleSeconds, 86400, and gets the same
  // message as 0 and -3.
  const Case cases[] = {
      {{"--listen", "9100", "--inetd"}, "exclude each other"},
      {{"--idle-timeout", "0"}, "--idle-timeout takes whole seconds"},
      {{"--idle-timeout", "-3"}, "--idle-timeout takes whole seconds"},
      {{"--idle-timeout", "99999999999999"}, "--idle-timeout takes whole seconds"},
      {{"--max-job-size", "lots"}, "--max-job-size takes MiB"},
      {{"--clients", "0"}, "--clients takes a number"},
      {{"--into"}, "--into needs a value"},
      {{"--into="}, "--into needs a folder"},
      {{"--then"}, "--then needs a command"},
      {{"--inetd=yes"}, "--inetd takes no value"},
      {{"--frobnicate"}, "unknown option or argument '--frobnicate'"},
      {{"stray"}, "unknown option or argument 'stray'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.empty() ? "" : c.words[0]);
    platform::Result<Options> options = parse_command_line(c.words);
    // The ASSERT has to precede error(), which is read only for a failed Result.
    ASSERT_FALSE(options.ok());
    EXPECT_NE(options.error().reason().find(c.says), std::string::npos) << options.error().reason();
  }
}

}  // namespace
}  // namespace pclprinter
