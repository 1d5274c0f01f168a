/*
 * Checks PclParser by writing its events into a text log and comparing that with the log each case
 * expects. parse runs one job through a Recorder, whole or in pieces. The tables of cases are run
 * both whole and byte by byte; the second run is compared without its text and skipped lines,
 * since the parser divides those where the input is divided. The last test covers the limits on
 * value fields and data.
 */
#include "pclrender/pcl_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace pclrender {
namespace {

// Records the events as one line each: "T:text", "2:E", "C:&l 1 O +data", "S:what n".
// Bytes outside 20h..7Eh are shown as \xNN.
std::string shown(std::span<const unsigned char> bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    // Holds a backslash, an x, two hex digits and the closing zero.
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    text += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : std::string(hex);
  }
  return text;
}

// hpgl is not overridden, so HP-GL/2 arrives through the base class as a skipped event with its
// byte count.
class Recorder : public ParserEvents {
 public:
  std::string log;
  void text(std::span<const unsigned char> bytes) override { log += "T:" + shown(bytes) + "\n"; }
  void two_character(char c) override { log += std::string("2:") + c + "\n"; }
  void command(const Command& c, std::span<const unsigned char> data) override {
    log += "C:";
    log += c.parameterized;
    // A group of 0 is left out, as it would put a zero byte into the log: ESC (10U is logged as
    // "C:( 10 U".
    if (c.group) log += c.group;
    char value[32];
    // The s records has_sign apart from the value, so "+4" is logged as "s4" and differs from a
    // plain 4, while "-45" becomes "s-45".
    std::snprintf(value, sizeof value, " %s%g ", c.parameter.has_sign ? "s" : "",
                  c.parameter.value);
    log += value;
    // Tells a missing value from a zero that was given: ESC &d@ is logged as "C:&d 0 none @".
    log += c.parameter.has_value ? "" : "none ";
    log += c.parameter.letter;
    if (!data.empty()) log += " [" + shown(data) + "]";
    log += "\n";
  }
  void skipped(const char* what, std::size_t bytes) override {
    log += std::string("S:") + what + " " + std::to_string(bytes) + "\n";
  }
};

// Runs a whole job, finish included, and returns its log. A piece of 0 feeds the job in one call;
// any other value is the largest number of bytes per call.
std::string parse(std::string_view job, std::size_t piece = 0) {
  Recorder recorder;
  PclParser parser(recorder);
  auto bytes = std::span(reinterpret_cast<const unsigned char*>(job.data()), job.size());
  if (piece == 0) {
    parser.feed(bytes);
  } else {
    for (std::size_t i = 0; i < bytes.size(); i += piece) {
      parser.feed(bytes.subspan(i, std::min(piece, bytes.size() - i)));
    }
  }
  parser.finish();
  return recorder.log;
}

// Keeps only the lines for two-character sequences and commands, whose events must not depend on
// how the job was cut.
std::string without_text(const std::string& log) {
  std::string kept;
  std::size_t at = 0;
  while (at < log.size()) {
    std::size_t end = log.find('\n', at);
    // A last line without a line feed is taken up to the end of the log.
    if (end == std::string::npos) end = log.size() - 1;
    if (log.compare(at, 2, "T:") != 0 && log.compare(at, 2, "S:") != 0) {
      kept += log.substr(at, end + 1 - at);
    }
    at = end + 1;
  }
  return kept;
}

// The job is a std::string so that it can hold zero bytes; a case with one gives its length, since
// a plain literal would end there.
struct Case {
  const char* name;
  std::string job;
  std::string events;
};

TEST(PclParser, SplitsTheGeneralSyntax) {
  // Some literals are split after \x1b because a hex escape takes every hex digit that follows: in
  // one piece, the E of ESC E would become part of the number.
  const Case cases[] = {
      {"text and a two-character sequence",
       "ab\x1b"
       "Ecd",
       "T:ab\n2:E\nT:cd\n"},
      {"combined parameters", "\x1b&l1o2E", "C:&l 1 O\nC:&l 2 E\n"},
      {"twoup's positioning string", "\x1b&a0r85m5L\r", "C:&a 0 R\nC:&a 85 M\nC:&a 5 L\nT:\\x0d\n"},
      {"signed and decimal values", "\x1b&a-45V\x1b&l5.14C\x1b&a+4H",
       "C:&a s-45 V\nC:&l 5.14 C\nC:&a s4 H\n"},
      {"integer values with zeros, a negative zero and spaces", "\x1b&a007h-0v 12 R",
       "C:&a 7 H\nC:&a s-0 V\nC:&a 12 R\n"},
      {"no group character", "\x1b(10U\x1b(12X", "C:( 10 U\nC:( 12 X\n"},
      {"no value", "\x1b&d@", "C:&d 0 none @\n"},
      {"raster data passes whatever it holds", std::string("\x1b*b3W\x1b\xff|x", 9),
       "C:*b 3 W [\\x1b\\xff|]\nT:x\n"},
      {"data inside a combined sequence",
       "\x1b*b2m2w"
       "ab1Mz",
       "C:*b 2 M\nC:*b 2 W [ab]\nC:*b 1 M\nT:z\n"},
      {"transparent print data", "\x1b&p2X\r\nz", "C:&p 2 X [\\x0d\\x0a]\nT:z\n"},
      {"HP-GL/2 skipped until it is left", "\x1b%0BIN;PD1,1;\x1b%0Ax",
       "C:% 0 B\nS:HP-GL/2 9\nC:% 0 A\nT:x\n"},
      {"PJL after the universal exit",
       "\x1b%-12345X@PJL ENTER LANGUAGE=PCL\n\x1b"
       "E",
       "C:% s-12345 X\nS:PJL 24\n2:E\n"},
      {"another language after PJL, up to the universal exit",
       "\x1b%-12345X@PJL ENTER LANGUAGE = PCLXL\n) HP-PCL XL\x1b\x1b%-1\xf8\x1b%-12345X@PJL\n\x1b"
       "Ex",
       "C:% s-12345 X\nS:PJL 28\nS:a printer language other than PCL 5 17\nC:% s-12345 X\n"
       "S:PJL 5\n2:E\nT:x\n"},
      {"PJL entering PCL goes on in PCL", "\x1b%-12345X@PJL ENTER LANGUAGE=PCL\n\x1b*b1Wz",
       "C:% s-12345 X\nS:PJL 24\nC:*b 1 W [z]\n"},
      {"text right after PJL entering PCL is printed",
       "\x1b%-12345X@PJL ENTER LANGUAGE = PCL\r\nHi\f", "C:% s-12345 X\nS:PJL 27\nT:Hi\\x0c\n"},
      {"text right after a universal exit is printed", "\x1b%-12345XHi\f",
       "C:% s-12345 X\nT:Hi\\x0c\n"},
      {"a line that is no PJL command ends PJL", "\x1b%-12345X@PJL JOB\r\n\r\nHi\f",
       "C:% s-12345 X\nS:PJL 12\nT:Hi\\x0c\n"},
      {"a broken sequence gives its byte back as text", "\x1b&a1\nx",
       "S:broken escape sequence 4\nT:\\x0ax\n"},
      {"a job that ends inside a sequence", "\x1b&l1",
       "S:escape sequence cut short by the end of the job 4\n"},
      {"data cut short", "\x1b*b5Wab", "S:data cut short by the end of the job 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole job in one call, so text between two sequences is a single event and the full log
    // can be compared.
    EXPECT_EQ(parse(c.job), c.events);
    // Fed one byte at a time, the job gives the same events, text in one-byte pieces.
    EXPECT_EQ(without_text(parse(c.job, 1)), without_text(c.events));
  }
}

// The same final letter takes data after some characters and not after others. A wrong choice
// shows in the log: "ab" moves between the brackets and a T line, or the sequence that follows is
// swallowed as data.
TEST(PclParser, OnlyTheDataCommandsCarryData) {
  const Case cases[] = {
      {"ESC &k#W takes no data", "\x1b&k1W\x1b&l1O", "C:&k 1 W\nC:&l 1 O\n"},
      {"plane data", std::string("\x1b*b2V\x1b\x0c\x1b*b1W\x00", 13),
       "C:*b 2 V [\\x1b\\x0c]\nC:*b 1 W [\\x00]\n"},
      {"configure raster data", "\x1b*g3Wabc", "C:*g 3 W [abc]\n"},
      {"configure image data", "\x1b*v6Wabcdef", "C:*v 6 W [abcdef]\n"},
      {"a symbol set definition", "\x1b(f2Wab", "C:(f 2 W [ab]\n"},
      {"a user-defined pattern", "\x1b*c2Wab", "C:*c 2 W [ab]\n"},
      {"a W command not in the table", "\x1b*z2Wab", "C:*z 2 W\nT:ab\n"},
      {"X carries data only in transparent print", "\x1b&f2Xab", "C:&f 2 X\nT:ab\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse(c.job), c.events);
    EXPECT_EQ(without_text(parse(c.job, 1)), without_text(c.events));
  }
}

TEST(PclParser, BoundsValuesAndData) {
  // Of the 1000 digits the parser keeps 24, and it must still end the parameter at the H with
  // nothing reported as skipped.
  std::string long_value = "\x1b&a" + std::string(1000, '1') + "H";
  std::string events = parse(long_value);
  EXPECT_NE(events.find("C:&a "), std::string::npos);
  EXPECT_EQ(events.find("S:"), std::string::npos);

  // A count above the largest is given its first 32767 bytes; the rest are passed over.
  std::string big = "\x1b*b40000W" + std::string(40000, 'd') + "z";
  events = parse(big);
  // 40000 less the 32767 bytes kept leaves 7233. The z after them shows that the parser found the
  // exact end of the data and went back to text.
  EXPECT_NE(events.find("S:data beyond the largest count 7233\nT:z\n"), std::string::npos);
}

}  // namespace
}  // namespace pclrender
