// Runs the built TALMOR as a user would.
#include "crccheck/talmor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "crccheck/test_support.h"

namespace crccheck {
namespace {

using testing::byte_vector_of;
using testing::bytes_of;
using testing::random_bytes;
using testing::reference_sum;

// What one run left behind. An exit_code of -1 means that the shell did not end normally.
struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Within single quotes the shell takes each byte as it is, except the quote itself, which has to
// close the string, add an escaped quote and open it again: it's becomes 'it'\''s'. This lets
// names with escape bytes or spaces reach TALMOR unchanged.
std::string quoted(const std::string& word) {
  std::string q = "'";
  for (const char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command line; its exit code, or -1 when it did not end normally.
int shell(const std::string& command) {
  return platform::testing::run_program("/bin/sh", {"-c", command}, "/").exit_code;
}

// Binary mode keeps CR and other bytes as written. A file that cannot be opened reads as an empty
// string, just like an empty file.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class TalmorProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  // Runs TALMOR in the temporary directory with `input` on standard input.
  Outcome run(const std::vector<std::string>& args, const std::string& input = "",
              const std::string& stdout_target = "") {
    // The runs of one test share these three files, and each run truncates them before use, so
    // nothing of an earlier run remains. A test's own files must not take these names.
    const auto in = dir_.path() / ".stdin";
    const auto out = dir_.path() / ".stdout";
    const auto err = dir_.path() / ".stderr";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the shell opens it.
    std::ofstream(in, std::ios::binary) << input;
    // Changing directory first lets tests use relative names, and && keeps TALMOR from running
    // somewhere else if that fails.
    std::string command = "cd " + quoted(dir_.path().string()) + " && " + quoted(TALMOR_PATH);
    for (const auto& a : args) command += " " + quoted(a);
    command += " <" + quoted(in.string()) + " >" +
               quoted(stdout_target.empty() ? out.string() : stdout_target) + " 2>" +
               quoted(err.string());
    Outcome outcome;
    outcome.exit_code = shell(command);
    // A target given by the caller is not read back: on Linux /dev/full would return zero bytes
    // without end. An empty out therefore says nothing about such a run.
    outcome.out = stdout_target.empty() ? slurp(out) : "";
    outcome.err = slurp(err);
    return outcome;
  }

  static std::string report(const std::string& name, const std::string& crc, std::size_t count) {
    return ">> TALMOR for <" + name + ">\n>> CRC is " + crc + "  Byte count is " +
           std::to_string(count) + "\n";
  }

  // Upper case without leading zeros, as the report prints it: 0x0ABC gives "ABC" and 0 gives "0".
  // Four digits at most, so eight bytes are enough.
  static std::string hex(std::uint16_t crc) {
    char text[8];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(crc));
    return text;
  }

  testing::TempDir dir_;
};

TEST_F(TalmorProgramTest, ReportsCrcAndByteCount) {
  // The fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937_64 rng(5);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* crc;  // expected, or nullptr for the reference register's value
  };
  // The empty file and the single zero byte share the CRC 0, so only the byte count tells them
  // apart. Of the two random files, one ends exactly on a chunk boundary and the other leaves
  // 12345 bytes after two full readers' shares.
  const Case cases[] = {
      {"check string", byte_vector_of("123456789"), "FEE8"},
      {"abc", byte_vector_of("abc"), "CADB"},
      {"empty", {}, "0"},
      {"one zero byte", {0}, "0"},
      {"CR LF and 1Ah bytes count", byte_vector_of("one\r\ntwo\x1a\r\nthree\r\n\x1a"), nullptr},
      {"exact multiple of the chunk", random_bytes(rng, 3 * kChunkSize), nullptr},
      {"read by more than one reader", random_bytes(rng, 2 * kBytesPerReader + 12345), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("file.bin", c.bytes);
    // Known values are compared as literals and so do not depend on any kernel of the library; the
    // others are computed by reference_sum, with the slice16 kernel in place of its bitwise
    // default.
    const std::string crc = c.crc ? c.crc : hex(reference_sum(c.bytes, add_to_crc_slice16).crc);
    const Outcome outcome = run({"file.bin"});
    EXPECT_EQ(outcome.exit_code, kExitReported);
    EXPECT_EQ(outcome.out, report("file.bin", crc, c.bytes.size()));
    EXPECT_EQ(outcome.err, "");
  }
}

TEST_F(TalmorProgramTest, NameShownAsGiven) {
  std::filesystem::create_directory(dir_.path() / "Docs");
  dir_.write("Docs/ReadMe.TXT", bytes_of("abc"));
  // All three spellings lead to the same three bytes, so CRC and count stay the same, and a path
  // that was normalised before printing would fail here.
  for (const std::string name :
       {"Docs/ReadMe.TXT", "./Docs//ReadMe.TXT", "Docs/../Docs/ReadMe.TXT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run({name}).out, report(name, "CADB", 3));
  }
}

// A name that holds control characters is quoted with them as escapes, in the report and in a
// failure, so that it cannot send a command to the terminal that shows it.
TEST_F(TalmorProgramTest, NameShownWithItsControlCharactersAsEscapes) {
  dir_.write("a\x1b[2Jb.txt", bytes_of("abc"));
  // The file is opened by its raw name although it is shown escaped, so the CRC of "abc" still
  // appears. ESC is shown as \e, while the BEL byte further down is shown as \x07.
  EXPECT_EQ(run({"a\x1b[2Jb.txt"}).out, report("a\\e[2Jb.txt", "CADB", 3));
  EXPECT_EQ(run({}, "a\x1b[2Jb.txt\n").out,
            "Name of file to check ?\n" + report("a\\e[2Jb.txt", "CADB", 3));
  const Outcome missing = run({"no\x1b]0;such\x07"});
  EXPECT_EQ(missing.exit_code, kExitOpenFailed);
  EXPECT_EQ(missing.err, "TALMOR: no\\e]0;such\\x07: No such file or directory\n");
}

TEST_F(TalmorProgramTest, NameTypedAtPromptGivesSameReport) {
  dir_.write("check.txt", bytes_of("123456789"));
  const Outcome typed = run({}, "check.txt\n");
  EXPECT_EQ(typed.exit_code, kExitReported);
  // The second run overwrites the captured output file, which is harmless because typed already
  // holds its text in memory.
  EXPECT_EQ(typed.out, "Name of file to check ?\n" + run({"check.txt"}).out);
}

// "-" is standard input, whatever it is: a redirected file, a pipe.
TEST_F(TalmorProgramTest, DashChecksStandardInput) {
  dir_.write("check.txt", bytes_of("123456789"));
  const std::string expected = report("standard input", "FEE8", 9);
  const Outcome redirected = run({"-"}, "123456789");
  EXPECT_EQ(redirected.exit_code, kExitReported);
  EXPECT_EQ(redirected.out, expected);
  EXPECT_EQ(redirected.err, "");

  // The exit code of a pipeline is that of its last command, here TALMOR. Standard error goes into
  // the same file, so the exact comparison also shows that no message was written.
  const std::string command = "cd " + quoted(dir_.path().string()) + " && cat check.txt | " +
                              quoted(TALMOR_PATH) + " - > piped.out 2>&1";
  EXPECT_EQ(shell(command), kExitReported);
  EXPECT_EQ(slurp(dir_.path() / "piped.out"), expected);
  // A file named "-" is still reached by another path to it.
  dir_.write("-", bytes_of("abc"));
  EXPECT_EQ(run({"./-"}).out, report("./-", "CADB", 3));
}

// An endless line at the prompt ends the run at once with its own code.
TEST_F(TalmorProgramTest, EndlessInputAtThePromptIsRefused) {
  if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
  // The device is redirected directly because run() would first have to write the input to a file,
  // and this input has no end.
  const std::string command = "cd " + quoted(dir_.path().string()) + " && " + quoted(TALMOR_PATH) +
                              " < /dev/zero > zero.out 2> zero.err";
  EXPECT_EQ(shell(command), kExitNameTooLong);
  EXPECT_EQ(slurp(dir_.path() / "zero.out"), "Name of file to check ?\n");
  EXPECT_NE(slurp(dir_.path() / "zero.err").find("longer than 4095 bytes"), std::string::npos);
}

// A log that grows all the while it is checked: no report of bytes that no version of it held.
TEST_F(TalmorProgramTest, FileGrowingWhileReadGetsNoReport) {
  const auto path = dir_.path() / "growing.log";
  // Large and sparse, so that reading it takes far longer than the time between two appends.
  std::ofstream(path).close();
  // 256 << 20 is 268,435,456 bytes. truncate needs a file that exists, which is why the stream
  // above creates it and closes it first.
  ASSERT_EQ(::truncate(path.c_str(), 256 << 20), 0);
  std::atomic<bool> done = false;
  std::thread writer([&] {
    // O_APPEND places each byte at the current end, so every write makes the file longer by one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    while (!done) {
      ASSERT_EQ(::write(fd, "x", 1), 1);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ::close(fd);
  });
  const Outcome outcome = run({"growing.log"});
  // The writer has to keep appending until the run has ended, so the flag is set only now. It must
  // then be joined before done and path, which it uses by reference, go out of scope.
  done = true;
  writer.join();
  EXPECT_EQ(outcome.exit_code, kExitReadFailed);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "TALMOR: read failed: growing.log: the file changed while it was being read\n");
}

TEST_F(TalmorProgramTest, FailuresExitNonzeroWithoutReport) {
  std::filesystem::create_directory(dir_.path() / "folder");
  dir_.write("check.txt", bytes_of("123456789"));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string stdout_target;
    int exit_code;
    std::string out;
    std::string err_contains;
  };
  // On Linux /proc/self/mem opens, but reading from address 0, which is not mapped, fails. That
  // makes it a failure after a good open: it has its own exit code and no "File open failed" line.
  const Case cases[] = {
      {"missing file",
       {"nothing.here"},
       "",
       "",
       kExitOpenFailed,
       "File open failed\n",
       "nothing.here: No such file or directory"},
      {"directory",
       {"folder"},
       "",
       "",
       kExitOpenFailed,
       "File open failed\n",
       "folder: Is a directory"},
      {"no name at the prompt",
       {},
       "",
       "",
       kExitOpenFailed,
       "Name of file to check ?\nFile open failed\n",
       "no file name given"},
      {"read fails part way",
       {"/proc/self/mem"},
       "",
       "",
       kExitReadFailed,
       "",
       "read failed: /proc/self/mem: Input/output error"},
      {"standard output full",
       {"check.txt"},
       "",
       "/dev/full",
       kExitOutputFailed,
       "",
       "cannot write to standard output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A system without the device or /proc passes over that one case with continue; GTEST_SKIP
    // would leave the whole test and drop the cases after it.
    if (!c.stdout_target.empty() && !std::filesystem::exists(c.stdout_target)) continue;
    if (!c.args.empty() && c.args[0].starts_with("/proc/") && !std::filesystem::exists(c.args[0])) {
      continue;
    }
    const Outcome outcome = run(c.args, c.input, c.stdout_target);
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_NE(outcome.err.find(c.err_contains), std::string::npos) << outcome.err;
  }
}

}  // namespace
}  // namespace crccheck
