// The built program, run as a user runs it: the job's bytes, the options, every failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "picprint/test_pictures.h"
#include "testsupport/test_support.h"

namespace picprint {
namespace {

using namespace picprint::testing;
using platform::testing::read_file;
using platform::testing::write_file;

// Offsets are in 720ths of an inch: 810 is the default x of 1.125 and 360 the default y of 0.5.
// With one copy, 100 dots per inch and the start of raster graphics, this comes to 31 bytes.
constexpr std::string_view kDefaultHeader = "\x1b&a810H\x1b&a360V\x1b&l1X\x1b*t100R\x1b*r1A";

const std::string kUsage =
    " \nFormat is:\n\tzov picname <outname> <-m> <-n> <-t> <-c zz> <-p qqq>"
    " <-x x.x> <-y y.y>\n\n"
    " \tpicname is the name of the input pullvex file\n"
    " \toutname (optional) is the output file name\n"
    " \t\twith ZOV.LST as a default (device name\n"
    " \t\tsuch as LPT2 is ok also)\n"
    " \t-m\tdon't eject after printing\n"
    " \t-n\tproduce negative copy of image\n"
    " \t-t\tadd title (if any) after picture\n"
    " \t-c zz\t(optional) produce zz copies, 0 < zz < 100\n"
    " \t\tdefault number of copies is 1\n"
    " \t-p qqq\t(optional) pells/inch, qqq = 100, 150 or 300\n"
    " \t\tdefault pells is 100\n"
    " \t-x x.x\t(optional) x offset in fractional inches\n"
    " \t\tdefault offset is 1.0 inch from left edge\n"
    " \t-y y.y\t(optional) y offset in fractional inches\n"
    " \t\tdefault offset is 0.5 inch from top edge\n";

// A row goes out as a six-byte command announcing 74 bytes, then the row's 72 bytes between two
// 0xFF bytes that draw the side edges of the frame: 80 bytes in all.
std::string wire(const PictureRow& row) { return "\x1b*b74W\xFF" + string_of(row) + "\xFF"; }

// Eight solid rows make one horizontal bar of the frame; framed() puts one above the picture and
// one below it.
std::string frame() {
  std::string rows;
  for (int i = 0; i < 8; ++i) rows += wire(filled_row(0xFF));
  return rows;
}

// Inverts copies of the rows before wire() adds the side bytes, so a negative keeps its 0xFF edges
// and the caller's rows stay as they were.
std::string picture_rows(const std::vector<PictureRow>& rows, bool negative = false) {
  std::string wired;
  for (PictureRow row : rows) {
    if (negative) {
      for (unsigned char& b : row) b = static_cast<unsigned char>(~b);
    }
    wired += wire(row);
  }
  return wired;
}

// Everything from the header to the end of raster graphics.
std::string framed(std::string_view header, const std::vector<PictureRow>& rows,
                   bool negative = false) {
  return std::string(header) + frame() + picture_rows(rows, negative) + frame() + "\x1b*rB";
}

// Gives each test a directory holding pic.mac, a full picture with a transfer header. The program
// runs in that directory, so the tests can use bare file names. rows_ and packed_ keep what went
// into the picture, and expected jobs and byte counts are computed from them.
class ZovProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    rows_ = pattern_rows(kPictureRows);
    packed_ = pack_rows(rows_);
    // Bytes after the last scan line are never decoded: a repeat code there would break it.
    write_file(dir_.path() / "pic.mac", transferred_picture(packed_ + "\xF0", "FemHead 01"));
  }
  platform::testing::ProgramRun run(const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& settings = {}) {
    return platform::testing::run_program(ZOV_PROGRAM, arguments, dir_.path(), settings);
  }
  std::string file(const std::string& name) const { return read_file(dir_.path() / name); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_.path() / name); }
  std::string complete_job() const {
    // The reset is split into two literals because E is a hex digit: written together, the
    // compiler would read it as part of the escape.
    return framed(kDefaultHeader, rows_) +
           "\x1b"
           "E";
  }
  std::string transferred_report() const {
    // 640 is the 128-byte transfer header plus the 512-byte picture header. The final position is
    // the end of the last decoded row, so the extra 0xF0 that SetUp() appends is not counted.
    return "Bypassing 640 bytes ...\nComplete at " + std::to_string(640 + packed_.size()) + "\n";
  }

  platform::testing::TempDir dir_;
  std::vector<PictureRow> rows_;
  std::string packed_;
};

TEST_F(ZovProgram, PrintsTheWorkedExampleToTheDefaultOutput) {
  auto result = run({"pic.mac"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, transferred_report());
  EXPECT_EQ(result.err, "");
  std::string job = file("ZOV.LST");
  EXPECT_EQ(job, complete_job());
  // 31 bytes of header, 736 rows of 80 bytes, 4 for the end of graphics and 2 for the reset make
  // 58,917. The literal total also checks the helpers that complete_job() is built from.
  EXPECT_EQ(job.size(), 31u + (8 + 720 + 8) * 80u + 4 + 2);
}

TEST_F(ZovProgram, OptionsChangeTheJob) {
  // The title is centred on 80 columns: this one has 10 characters, so it starts at (80 - 10) / 2
  // = 35.
  const std::string title =
      "\n\x1b&a35C"
      "FemHead 01";
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string header;
    bool negative;
    std::string tail;  // after the end of raster graphics
    std::string err;
  };
  const std::string h = "\x1b&a810H\x1b&a360V\x1b&l1X\x1b*t100R\x1b*r1A";
  // Offsets lose their fraction toward zero: 1.9999 * 720 = 1439.928 gives 1439. A framed row is
  // 74 bytes, or 592 dots, about 1.97 inches at 300 dots per inch, so an x of -2 leaves nothing on
  // the sheet and is refused, while -1.9 is kept as -1368. A refused value brings a message and
  // the default, and the run still ends with status 0.
  const Case cases[] = {
      {"x in inches",
       {"-x", "1.0"},
       "\x1b&a720H\x1b&a360V\x1b&l1X\x1b*t100R\x1b*r1A",
       false,
       "\x1b"
       "E",
       ""},
      {"negative x attached",
       {"-x-0.5"},
       "\x1b&a-360H\x1b&a360V\x1b&l1X\x1b*t100R\x1b*r1A",
       false,
       "\x1b"
       "E",
       ""},
      {"x truncated toward zero",
       {"-X", "1.9999"},
       "\x1b&a1439H\x1b&a360V\x1b&l1X\x1b*t100R\x1b*r1A",
       false,
       "\x1b"
       "E",
       ""},
      {"y, upper case",
       {"-Y0.25"},
       "\x1b&a810H\x1b&a180V\x1b&l1X\x1b*t100R\x1b*r1A",
       false,
       "\x1b"
       "E",
       ""},
      {"x that is no number",
       {"-x", "abc"},
       h,
       false,
       "\x1b"
       "E",
       "-x parm invalid, set to 1.125\n"},
      {"y that is no number, upper case",
       {"-Y", "1.0in"},
       h,
       false,
       "\x1b"
       "E",
       "-y parm invalid, set to 0.5\n"},
      {"y below the sheet",
       {"-y", "60"},
       h,
       false,
       "\x1b"
       "E",
       "-y parm invalid, set to 0.5\n"},
      {"x right of the sheet",
       {"-x", "8.5"},
       h,
       false,
       "\x1b"
       "E",
       "-x parm invalid, set to 1.125\n"},
      {"picture wholly left of the sheet at 300 dots per inch",
       {"-p300", "-x-2"},
       "\x1b&a810H\x1b&a360V\x1b&l1X\x1b*t300R\x1b*r1A",
       false,
       "\x1b"
       "E",
       "-x parm invalid, set to 1.125\n"},
      {"picture partly on the sheet at 300 dots per inch",
       {"-x-1.9", "-p300"},
       "\x1b&a-1368H\x1b&a360V\x1b&l1X\x1b*t300R\x1b*r1A",
       false,
       "\x1b"
       "E",
       ""},
      {"copies 99",
       {"-c", "99"},
       "\x1b&a810H\x1b&a360V\x1b&l99X\x1b*t100R\x1b*r1A",
       false,
       "\x1b"
       "E",
       ""},
      {"copies 0",
       {"-c", "0"},
       h,
       false,
       "\x1b"
       "E",
       "-c parm invalid, set to 1\n"},
      {"copies 100",
       {"-C100"},
       h,
       false,
       "\x1b"
       "E",
       "-c parm invalid, set to 1\n"},
      {"last copies count wins",
       {"-c", "5", "-c7"},
       "\x1b&a810H\x1b&a360V\x1b&l7X\x1b*t100R\x1b*r1A",
       false,
       "\x1b"
       "E",
       ""},
      {"resolution 300",
       {"-p300"},
       "\x1b&a810H\x1b&a360V\x1b&l1X\x1b*t300R\x1b*r1A",
       false,
       "\x1b"
       "E",
       ""},
      {"resolution 150",
       {"-P", "150"},
       "\x1b&a810H\x1b&a360V\x1b&l1X\x1b*t150R\x1b*r1A",
       false,
       "\x1b"
       "E",
       ""},
      {"resolution 75",
       {"-p", "75"},
       h,
       false,
       "\x1b"
       "E",
       "-p parm invalid, set to 100\n"},
      {"negative",
       {"-n"},
       h,
       true,
       "\x1b"
       "E",
       ""},
      {"negative twice is still negative",
       {"-nN"},
       h,
       true,
       "\x1b"
       "E",
       ""},
      {"title",
       {"-t"},
       h,
       false,
       title + "\x1b"
               "E",
       ""},
      {"no eject", {"-M"}, h, false, "", ""},
      {"title without eject, grouped", {"-mt"}, h, false, title, ""},
      {"debugging option first",
       {"-!"},
       h,
       false,
       "\x1b"
       "E",
       " Compiled without debugging code. Option -! ineffective.\n"},
  };
  // The cases share one out.pcl, and some jobs are shorter than the one before, such as the one
  // without eject after the titled one. Comparing the whole file therefore also shows that old
  // contents are cut off.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = c.options;
    // The debugging option counts only as the first argument.
    if (c.options.front() == "-!") {
      arguments.insert(arguments.end(), {"pic.mac", "out.pcl"});
    } else {
      arguments.insert(arguments.begin(), {"pic.mac", "out.pcl"});
    }
    auto result = run(arguments);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, transferred_report());
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(file("out.pcl"), framed(c.header, rows_, c.negative) + c.tail);
  }
  EXPECT_FALSE(exists("ZOV.LST"));
}

TEST_F(ZovProgram, TitleColumnComesFromTheLengthByte) {
  std::string long_title = transfer_header(std::string(63, 'L'));
  // 200 is more than the 63 bytes of the name field, and the field is full, so no zero byte ends
  // the name within it.
  long_title[1] = static_cast<char>(200);
  write_file(dir_.path() / "long.mac", long_title + picture_header() + packed_);
  write_file(dir_.path() / "bare.mac", bare_picture(packed_));
  struct Case {
    const char* picture;
    std::string title;
  };
  // Without a title the column is 80 / 2 = 40 and no text follows. In the long case the expected
  // text runs on through the eight letters at bytes 65 to 72 and stops at the zeros after them: 71
  // characters, so the column is (80 - 71) / 2 = 4, rounded down.
  const Case cases[] = {
      {"bare.mac", "\n\x1b&a40C"},
      {"long.mac", "\n\x1b&a4C" + std::string(63, 'L') + "PNTGMPNT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    auto result = run({c.picture, "out.pcl", "-t"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(file("out.pcl"), framed(kDefaultHeader, rows_) + c.title +
                                   "\x1b"
                                   "E");
  }
}

// An end of file inside a row is a warning, not a failure: the incomplete row is dropped, but the
// lower bar, the end of graphics and the reset are still sent.
TEST_F(ZovProgram, PictureCutShortClosesTheFrameAndEndsNormally) {
  std::vector<PictureRow> first(rows_.begin(), rows_.begin() + 300);
  // Row 300 begins with nine zero bytes, packed as F8 00, then a literal count of 35 (0x23) for
  // the next 36 bytes. Three bytes keep the count and lose its data, so the file ends in the
  // middle of a literal.
  std::string packed = pack_rows(first) + pack_row(rows_[300]).substr(0, 3);
  write_file(dir_.path() / "short.mac", bare_picture(packed));
  auto result = run({"short.mac"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "Bypassing 512 bytes ...\nWarning - unexpected EOF\nComplete at " +
                            std::to_string(512 + packed.size()) + "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(file("ZOV.LST"), framed(kDefaultHeader, first) +
                                 "\x1b"
                                 "E");
}

// A repeat code whose value is missing is an error, where a short literal is a warning. The job
// gets the end of graphics and, unless -m was given, the reset, but no lower bar and no title.
TEST_F(ZovProgram, RepeatCodeAtTheEndEndsGraphicsAndResetsAsAnInterruptedJob) {
  std::vector<PictureRow> first(rows_.begin(), rows_.begin() + 5);
  // After five whole rows, 01 10 20 is a literal of two bytes, and FD asks for 257 - 253 = 4
  // copies of a byte that isn't there.
  write_file(dir_.path() / "broken.mac", bare_picture(pack_rows(first) + "\x01\x10\x20\xFD"));
  struct Case {
    const char* name;
    const char* option;
    std::string end;
  };
  const Case cases[] = {
      {"eject", "-t",
       "\x1b*rB\x1b"
       "E"},
      {"no eject", "-m", "\x1b*rB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run({"broken.mac", "out.pcl", c.option});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "Bypassing 512 bytes ...\nError - unexpected eof\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(file("out.pcl"), std::string(kDefaultHeader) + frame() + picture_rows(first) + c.end);
  }
}

// Requests that leave existing outputs as they were. The bare usage request is the one case that
// ends with 0; beside a picture name the same text comes with 1.
TEST_F(ZovProgram, FailuresEndWithAMessageAndStatus1) {
  write_file(dir_.path() / "text.txt", std::string(700, 'x'));
  write_file(dir_.path() / "version0.mac", bare_picture(packed_, 0));
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int exit_code;
    std::string out;
    std::string err;
    const char* created;  // an output left empty, or nullptr for none
  };
  // A missing picture and an unrecognised one must leave the output alone too, so the picture has
  // to be opened and identified before the output is truncated or created.
  const Case cases[] = {
      {"no arguments",
       {},
       1,
       "",
       " Stop. Minimum 1 positional arguments, 0 supplied.\n" + kUsage,
       nullptr},
      {"usage request", {"-?"}, 0, "", kUsage, nullptr},
      {"usage request beside a picture", {"pic.mac", "-?"}, 1, "", kUsage, nullptr},
      {"three names: the output is left alone",
       {"pic.mac", "out.pcl", "third"},
       1,
       "",
       " Stop. Maximum 2 positional arguments, excess at \"third\".\n" + kUsage,
       nullptr},
      {"unknown letter",
       {"pic.mac", "-q"},
       1,
       "",
       " Stop. Key letter 'q' rejected.\n" + kUsage,
       nullptr},
      {"copies without a number",
       {"pic.mac", "-c"},
       1,
       "",
       " Stop. Text not found after key letter \"c\".\n" + kUsage,
       nullptr},
      {"text letter not alone",
       {"pic.mac", "-mc5"},
       1,
       "",
       " Stop. Key letter with text must stand alone: \"-mc5\".\n" + kUsage,
       nullptr},
      {"picture missing: no default output is made",
       {"missing.mac"},
       1,
       "",
       "Can't open input file: No such file or directory\n",
       nullptr},
      {"picture missing: a named output keeps what it held",
       {"missing.mac", "out.pcl"},
       1,
       "",
       "Can't open input file: No such file or directory\n",
       nullptr},
      {"picture is a directory",
       {".", "out.pcl"},
       1,
       "",
       "Can't open input file: Is a directory\n",
       nullptr},
      {"output in a missing directory",
       {"pic.mac", "no/such/dir.pcl"},
       1,
       "",
       "Can't open output file: no/such/dir.pcl: No such file or directory\n",
       nullptr},
      {"output named with a control character, quoted as an escape",
       {"pic.mac", "no/such/\x1b[2J.pcl"},
       1,
       "",
       "Can't open output file: no/such/\\e[2J.pcl: No such file or directory\n",
       nullptr},
      {"output is a directory",
       {"pic.mac", "."},
       1,
       "",
       "Can't open output file: .: Is a directory\n",
       nullptr},
      {"not a picture", {"text.txt", "out.pcl"}, 1, "", "Can't determine file type\n", nullptr},
      {"not a picture, default output",
       {"text.txt"},
       1,
       "",
       "Can't determine file type\n",
       nullptr},
      {"version 0", {"version0.mac", "out.pcl"}, 1, "", "Can't determine file type\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both outputs go back to a known state before each run: no ZOV.LST, and an out.pcl whose text
    // would be lost if the program truncated it. Otherwise one case could hide the effect of
    // another.
    std::filesystem::remove(dir_.path() / "ZOV.LST");
    write_file(dir_.path() / "out.pcl", "old contents");
    auto result = run(c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    if (c.created) {
      EXPECT_EQ(file(c.created), "");
    }
    if (!c.created || std::string(c.created) != "out.pcl") {
      EXPECT_EQ(file("out.pcl"), "old contents");
    }
    if (!c.created || std::string(c.created) != "ZOV.LST") {
      EXPECT_FALSE(exists("ZOV.LST"));
    }
  }
}

TEST_F(ZovProgram, FailedWritesAndClosesOfTheOutputAreFailures) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  auto full = run({"pic.mac", "/dev/full"});
  EXPECT_EQ(full.exit_code, 1);
  EXPECT_EQ(full.out, transferred_report());
  EXPECT_EQ(full.err, "Can't write output file: No space left on device\n");

  // A print command that takes every byte and then fails: the job did not get printed.
  auto failed = run({"pic.mac", "LPT1"}, {"LPT1=|cat > /dev/null; exit 3"});
  // The leading bar in the LPT1 setting makes the rest a command that receives the job. Its exit
  // status is known only once it has ended, so the error comes from the close.
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.err, "Can't close output file: command exited with status 3\n");

  // One that goes away at once: the write or the close fails, as the timing has it.
  auto gone = run({"pic.mac", "LPT1"}, {"LPT1=|exit 2"});
  // Status 1 and a message also mean that writing to the closed pipe didn't kill the program with
  // SIGPIPE.
  EXPECT_EQ(gone.exit_code, 1);
  EXPECT_TRUE(gone.err == "Can't write output file: Broken pipe\n" ||
              gone.err == "Can't close output file: command exited with status 2\n")
      << gone.err;
}

// A printer name is matched without regard to case and with or without a colon, PRN meaning LPT1,
// and the environment variable of that name says where the job goes.
TEST_F(ZovProgram, PrinterDeviceNamesGoToThePrinters) {
  struct Case {
    const char* name;
    const char* variable;
  };
  const Case cases[] = {
      {"LPT1", "LPT1"}, {"lpt1:", "LPT1"}, {"PRN", "LPT1"}, {"prn:", "LPT1"}, {"Lpt2", "LPT2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string spool = dir_.file("spool.pcl");
    std::filesystem::remove(spool);
    auto result = run({"pic.mac", c.name, "-t"}, {std::string(c.variable) + "=" + spool});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read_file(spool), framed(kDefaultHeader, rows_) +
                                    "\n\x1b&a35C"
                                    "FemHead 01\x1b"
                                    "E");
    EXPECT_FALSE(exists(c.name));
  }
  auto missing = run({"pic.mac", "LPT3"}, {"LPT3=" + dir_.file("no/such/printer")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "Can't open output file: LPT3 (" + dir_.file("no/such/printer") +
                             "): No such file or directory\n");
}

// The shell's way of naming things: pipes, redirections, standard streams.
platform::testing::ProgramRun run_in_shell(const std::filesystem::path& directory,
                                           const std::string& command,
                                           const std::vector<std::string>& settings = {}) {
  // The exit code is the shell's, which for a pipeline is that of its last command, so a test that
  // needs the program's own status has to put it last.
  return platform::testing::run_program("/bin/sh", {"-c", command}, directory, settings);
}

std::string zov_command() { return std::string("'") + ZOV_PROGRAM + "'"; }

TEST_F(ZovProgram, PictureFromAPipeGivesTheSameJob) {
  auto result = run_in_shell(dir_.path(), "cat pic.mac | " + zov_command() + " - out.pcl -t");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, transferred_report());
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(file("out.pcl"), framed(kDefaultHeader, rows_) +
                                 "\n\x1b&a35C"
                                 "FemHead 01\x1b"
                                 "E");

  // A bare picture that ends inside its header, through a pipe: nothing to seek past.
  write_file(dir_.path() / "stub.mac", bare_picture("").substr(0, 300));
  // Only 300 of the header's 512 bytes exist. Redirected from a file, standard input can be moved
  // past its end, so the position reported is 512; the job is an empty frame.
  auto stub = run_in_shell(dir_.path(), zov_command() + " - out.pcl < stub.mac");
  EXPECT_EQ(stub.exit_code, 0);
  EXPECT_EQ(stub.out, "Bypassing 512 bytes ...\nWarning - unexpected EOF\nComplete at 512\n");
  EXPECT_EQ(file("out.pcl"), framed(kDefaultHeader, {}) +
                                 "\x1b"
                                 "E");
  // A pipe can't be moved, so the header has to be read away, and the count stops at the 300 bytes
  // that came.
  auto piped_stub = run_in_shell(dir_.path(), "cat stub.mac | " + zov_command() + " - out.pcl");
  EXPECT_EQ(piped_stub.exit_code, 0);
  EXPECT_EQ(piped_stub.out, "Bypassing 512 bytes ...\nWarning - unexpected EOF\nComplete at 300\n");
}

TEST_F(ZovProgram, JobToStandardOutputHoldsOnlyTheJob) {
  // With the job on standard output, the report moves to standard error.
  auto result = run({"pic.mac", "-", "-m"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, framed(kDefaultHeader, rows_));
  EXPECT_EQ(result.err, transferred_report());
  EXPECT_FALSE(exists("-"));
  EXPECT_FALSE(exists("ZOV.LST"));

  auto piped = run_in_shell(dir_.path(), "cat pic.mac | " + zov_command() + " - - | cat > job.pcl");
  // This status is that of cat, so the program's success shows in job.pcl, which must hold the
  // whole job.
  EXPECT_EQ(piped.exit_code, 0);
  EXPECT_EQ(file("job.pcl"), complete_job());
}

// Losing the messages counts as a failure even when the job itself is complete.
TEST_F(ZovProgram, StandardOutputThatFailsIsAFailure) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  auto messages = run_in_shell(dir_.path(), zov_command() + " pic.mac out.pcl > /dev/full");
  EXPECT_EQ(messages.exit_code, 1);
  EXPECT_EQ(messages.err, "Can't write standard output: No space left on device\n");
  EXPECT_EQ(file("out.pcl"), complete_job());

  auto job = run_in_shell(dir_.path(), zov_command() + " pic.mac - > /dev/full");
  EXPECT_EQ(job.exit_code, 1);
  EXPECT_EQ(job.err, transferred_report() + "Can't write output file: No space left on device\n");
}

TEST_F(ZovProgram, HelpAndVersionAloneDoNothingElse) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string out_starts;
  };
  const Case cases[] = {
      {"help", {"--help"}, kUsage},
      {"version", {"--version"}, "zov (laserkit) "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run(c.arguments);
    EXPECT_EQ(result.exit_code, 0);
    // --help prints the usage on standard output, unlike -?, which sends it to standard error.
    // Just the start is compared, since --help adds text of its own and the rest of the version
    // line is left open.
    EXPECT_TRUE(result.out.starts_with(c.out_starts)) << result.out;
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(exists("ZOV.LST"));
  }
  EXPECT_NE(run({"--help"}).out.find("standard input"), std::string::npos);
  // Beside other arguments they are what the key-letter parser makes of them.
  auto beside = run({"pic.mac", "--help"});
  EXPECT_EQ(beside.exit_code, 1);
  EXPECT_EQ(beside.err, " Stop. Terminator of keys followed by: \"--help\".\n" + kUsage);
  EXPECT_FALSE(exists("ZOV.LST"));
}

// The output is refused when it is the same file as the picture, whatever name leads to it;
// truncating it would destroy the picture before it was read.
TEST_F(ZovProgram, OutputThatIsThePictureIsRefused) {
  const std::string picture = file("pic.mac");
  ASSERT_EQ(::link(dir_.file("pic.mac").c_str(), dir_.file("link.mac").c_str()), 0);
  struct Case {
    const char* name;
    std::string command;  // for the shell
  };
  const std::string zov = zov_command();
  // The ZOV.LST case keeps the program's status in s, since rm would replace it with its own. The
  // standard output case uses >> because > would have the shell empty pic.mac before the program
  // starts.
  const Case cases[] = {
      {"the same name", zov + " pic.mac pic.mac"},
      {"another path to it", zov + " ./pic.mac pic.mac"},
      {"a hard link", zov + " pic.mac link.mac -t"},
      {"the default output",
       "cp pic.mac ZOV.LST && " + zov + " ZOV.LST; s=$?; rm ZOV.LST; exit $s"},
      {"a printer that writes to it", "LPT2=pic.mac " + zov + " pic.mac lpt2"},
      {"standard input", zov + " - link.mac < pic.mac"},
      {"standard output", zov + " pic.mac - >> pic.mac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run_in_shell(dir_.path(), c.command);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Can't open output file: it is the picture file itself\n");
    EXPECT_EQ(file("pic.mac"), picture);
  }
}

// A terminal line whose far end hangs up part way through the picture: a read error, not the
// end of the picture.
TEST_F(ZovProgram, ReadErrorPartWayIsAFailure) {
  // Only this process may hold the far end, or closing it hangs nothing up.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    GTEST_SKIP() << "no pseudo-terminal available";
  }
  std::string line = ::ptsname(master);
  int held = ::open(line.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // Raw mode lets picture bytes through as they are; otherwise some would be taken as control
  // characters, end of file among them.
  termios raw{};
  ::tcgetattr(held, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(held, TCSANOW, &raw);
  // 3000 bytes cover the 640 of the headers and 2360 of packed rows, well short of the whole
  // picture. They are written before the program starts, so they have to fit in the terminal's own
  // buffer.
  std::string picture = file("pic.mac").substr(0, 3000);
  ASSERT_EQ(::write(master, picture.data(), picture.size()), static_cast<ssize_t>(picture.size()));
  // run() blocks until the program ends, so the hang-up comes from a second thread. The delay
  // gives the program time to open the line and read what is waiting.
  std::thread hang_up([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::close(master);
  });
  auto result = run({line, "out.pcl"});
  hang_up.join();
  ::close(held);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "Bypassing 640 bytes ...\n");
  EXPECT_EQ(result.err, "Can't read input file: Input/output error\n");
  // How many rows got out before the error isn't fixed, so just the header and the upper bar are
  // compared.
  EXPECT_TRUE(file("out.pcl").starts_with(std::string(kDefaultHeader) + frame()));
}

// A serial line or terminal as the output: every byte value reaches the far end unchanged, and
// the line's settings are given back afterwards.
TEST_F(ZovProgram, TerminalOutputIsRawWhileTheJobRuns) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    GTEST_SKIP() << "no pseudo-terminal available";
  }
  std::string line = ::ptsname(master);
  int held = ::open(line.c_str(), O_RDWR | O_NOCTTY);  // keeps the line up between opens
  ASSERT_GE(held, 0);
  termios before{};
  ::tcgetattr(held, &before);
  // With output processing on, a line feed, such as the one before the title, would normally
  // arrive as CR LF. It has to be on at the start, or the checks below would pass even if the
  // program left the settings alone.
  ASSERT_TRUE(before.c_oflag & OPOST);

  platform::testing::ProgramRun result;
  std::atomic<bool> done = false;
  // The job is about 59,000 bytes, more than a terminal buffer normally holds, so the program
  // would block unless this thread reads while it runs.
  std::thread job([&] {
    result = run({"pic.mac", line, "-t"});
    done = true;
  });
  std::string received;
  char buffer[4096];
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 200) > 0 && (ready.revents & POLLIN)) {
      ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    // done is looked at only after a poll that found nothing to read, so bytes still in the line
    // when the program ends are collected first.
    if (done) break;
  }
  job.join();
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(received, framed(kDefaultHeader, rows_) +
                          "\n\x1b&a35C"
                          "FemHead 01\x1b"
                          "E");
  termios after{};
  ::tcgetattr(held, &after);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  ::close(held);
  ::close(master);
}

}  // namespace
}  // namespace picprint
