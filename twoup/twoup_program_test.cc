#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/loopback_printer.h"
#include "platform/test_support.h"
#include "twoup/page_formatter.h"

namespace twoup {
namespace {

using platform::testing::read_file;
using platform::testing::write_file;

constexpr std::string_view kEpoch = "SOURCE_DATE_EPOCH=550747500";  // 06/15/1987 09:25 UTC

class TwoupProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_.path() / "docs");
    printer_ = dir_.file("printer.pcl");
  }
  platform::testing::ProgramRun run(const std::vector<std::string>& arguments,
                                    std::string lpt1 = "") {
    if (lpt1.empty()) lpt1 = printer_;
    return platform::testing::run_program(TWOUP_PROGRAM, arguments, dir_.path() / "docs",
                                          {std::string(kEpoch), "LPT1=" + lpt1});
  }
  std::string docs() const { return (dir_.path() / "docs").string(); }
  std::string printed() const { return read_file(printer_); }
  std::string sheet(const std::string& name, const std::string& text) const {
    std::string padded = name.size() < 40 ? name + std::string(40 - name.size(), ' ') : name;
    return "\x1b&a0r85m5L\rFile: " + padded + "06/15/1987   09:25  --  Page: 001\r\n\r\n" + text +
           "\f";
  }
  std::string job(const std::string& sheets) const {
    return std::string(kJobSetup) + sheets + std::string(kClosingReset);
  }

  platform::testing::TempDir dir_;
  std::string printer_;
};

TEST_F(TwoupProgram, WithoutArgumentsReadsNoMinds) {
  auto result = run({});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "I don't read minds.\n");
  EXPECT_FALSE(std::filesystem::exists(printer_));
}

TEST_F(TwoupProgram, MoreThan28ArgumentsAreTooMany) {
  auto result = run(std::vector<std::string>(29, "x"));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "Too many arguments\n");
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(std::filesystem::exists(printer_));
  EXPECT_EQ(run(std::vector<std::string>(28, "x")).exit_code, 0);
}

TEST_F(TwoupProgram, PrintsEveryMatchInSortedOrderOnItsOwnSheet) {
  write_file(docs() + "/b.txt", "bee\r\n");
  write_file(docs() + "/a.txt", "ay\n");
  write_file(docs() + "/c.txt", "sea");
  write_file(docs() + "/.hidden.txt", "no");
  std::filesystem::create_directory(docs() + "/d.txt");
  auto result = run({"*.txt"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "Now printing " + docs() + "/a.txt\nNow printing " + docs() +
                            "/b.txt\nNow printing " + docs() + "/c.txt\n");
  EXPECT_EQ(printed(), job(sheet(docs() + "/a.txt", "ay\r\n") + sheet(docs() + "/b.txt", "bee\r\n") +
                           sheet(docs() + "/c.txt", "sea")));
}

TEST_F(TwoupProgram, NamesAreFullNormalisedPathsInTheirOwnCase) {
  write_file(docs() + "/Read.Me", "x");
  std::filesystem::create_directory(docs() + "/sub");
  auto result = run({"./sub/../Read.Me", "'quoted'", "sub/../Re?d.*"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "Now printing " + docs() + "/Read.Me\nNo match found for 'quoted'\n" +
                            "Now printing " + docs() + "/Read.Me\n");
  EXPECT_EQ(printed(), job(sheet(docs() + "/Read.Me", "x") + sheet(docs() + "/Read.Me", "x")));
}

TEST_F(TwoupProgram, UnmatchedArgumentsAreReportedAndTheJobStillFramed) {
  write_file(docs() + "/.profile", "hidden but named");
  std::filesystem::create_directory(docs() + "/dir");
  auto result = run({"*.none", "dir", "missing/*.txt", ".profile"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out,
            "No match found for *.none\nNo match found for dir\nNo match found for missing/*.txt\n"
            "Now printing " + docs() + "/.profile\n");
  EXPECT_EQ(printed(), job(sheet(docs() + "/.profile", "hidden but named")));

  std::filesystem::remove(printer_);
  EXPECT_EQ(run({"*.none"}).exit_code, 0);
  EXPECT_EQ(printed(), job(""));
}

TEST_F(TwoupProgram, AMatchThatCannotBeOpenedIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "root opens unreadable files";
  write_file(docs() + "/locked.txt", "secret");
  std::filesystem::permissions(docs() + "/locked.txt", std::filesystem::perms::none);
  auto result = run({"locked.txt"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "File " + docs() + "/locked.txt doesn't exist.\n");
}

TEST_F(TwoupProgram, AnUnopenablePrinterEndsTheRunWith255) {
  write_file(docs() + "/a.txt", "x");
  auto result = run({"a.txt"}, dir_.file("no/such/dir/printer"));
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("LPT1 ("), std::string::npos);
  EXPECT_NE(result.err.find("No such file or directory"), std::string::npos);
}

TEST_F(TwoupProgram, AFailedWriteListsOnAndEndsWith255) {
  write_file(docs() + "/a.txt", std::string(200000, 'x'));
  write_file(docs() + "/b.txt", "y");
  auto result = run({"a.txt", "b.txt"}, "/dev/full");
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.out, "Now printing " + docs() + "/a.txt\nNow printing " + docs() + "/b.txt\n");
  EXPECT_NE(result.err.find("No space left on device"), std::string::npos);
}

TEST_F(TwoupProgram, ANetworkPrinterThatHangsUpEndsTheRunWith255) {
  write_file(docs() + "/a.txt", std::string(32 << 20, 'x'));  // more than socket buffers hold
  platform::testing::LoopbackPrinter printer(true);
  auto result = run({"a.txt"}, printer.uri());
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.out, "Now printing " + docs() + "/a.txt\n");
  EXPECT_NE(result.err.find("LPT1 (socket://127.0.0.1:"), std::string::npos) << result.err;
}

TEST_F(TwoupProgram, ANetworkPrinterReceivesTheWholeJob) {
  write_file(docs() + "/a.txt", "x\n");
  platform::testing::LoopbackPrinter printer(false);
  EXPECT_EQ(run({"a.txt"}, printer.uri()).exit_code, 0);
  EXPECT_EQ(printer.received(), job(sheet(docs() + "/a.txt", "x\r\n")));
}

}  // namespace
}  // namespace twoup
